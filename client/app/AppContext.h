#pragma once

#include "Config.h"
#include "OperatorInfo.h"
#include "SettingInfo.h"

#include <QString>

namespace Option {

/// What every window of a run works with. The entry point owns the objects; windows get this.
struct AppContext
{
    SettingInfo &settings;
    OperatorInfo &operatorInfo;
    const Config &config;
    QString applicationTitle;
};

} // namespace Option
