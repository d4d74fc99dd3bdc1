#pragma once
// Lets the profile's walks (calendar, last workouts, fitness tests) ask the
// workout catalogue about a workout: installed once the catalogue is read,
// removed before it goes.
class ProfileCatalogue {
public:
    static void Install();
    static void Remove();
};
