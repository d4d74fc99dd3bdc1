#pragma once
// The small services around the profile: goals, lists, downloadable content,
// and the online shells (trophies, news, HTTP), each in its own header.
#include "profile/DlcManager.h"
#include "profile/DlcUtils.h"
#include "profile/GoalManager.h"
#include "profile/HTTPManager.h"
#include "profile/ListManager.h"
#include "profile/NewsManager.h"
#include "profile/Trophies.h"
