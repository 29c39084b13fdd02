#pragma once

#include <QString>

class TFrameBase;

/// The member features of the views: only members and contest users get them; anyone else is asked
/// whether to learn more, and "yes" opens the VIP page.
class MemberGate
{
public:
    /// True for a member or a contest user; otherwise asks `question` under `caption` and answers false.
    static bool allows(TFrameBase &pane, const QString &caption, const QString &question);
};
