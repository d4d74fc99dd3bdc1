#pragma once
// How a heap serves a request: pools for small requests, else best fit (0);
// lowest-addressed fitting block (1); highest-addressed fitting block (2).
enum AllocationAlgorithm : unsigned { AllocationDefault = 0, AllocationFirstFit = 1, AllocationLastFit = 2 };

// Base value of the bounds-checker-mode hint stack (nothing else is ever pushed).
enum BoundsCheckerMode : unsigned { BoundsCheckerDefault = 1 };
