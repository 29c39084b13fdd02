#pragma once

#include <QByteArray>
#include <QString>

namespace sim {

/// The picture the login window shows above its fields (310 x 60): drawn here, so the server needs no
/// picture file. Its file name changes with the design, which makes clients fetch it once.
class LoginLogo
{
public:
    static constexpr int Width = 310;
    static constexpr int Height = 60;

    static QString fileName();
    static const QByteArray &png();
};

} // namespace sim
