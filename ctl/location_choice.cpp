#include "ctl/location_choice.h"

#include <string>

#include "settings/settings.h"

SunTimesFor ChooseSunTimes(const CtlArguments& a) {
    SunTimesFor sun;
    sun.date = a.date.value_or(LocalToday());
    if (a.location) {
        sun.location = a.location;
        return sun;
    }
    const LocationSetting setting = ReadLocationFromFile(std::string(ProfileFileName));
    sun.location = setting.location;
    // A wrong setting is named before the way to set it right.
    if (!setting.error.empty()) sun.noLocation = setting.error + "; " + NoLocationText;
    return sun;
}
