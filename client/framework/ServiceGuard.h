#pragma once

#include "ServiceErrors.h"
#include "ServiceSettings.h"

#include <QString>

/// Runs the service calls of a unit of work. A transport failure becomes the network-failure text, any other
/// failure of the service `faultText`; `message.ok` is false in both cases. True when the calls completed
/// (what they decided is theirs to write into `message`). Panes and dialogs share it, whatever their
/// message type.
template <class Message, class Step> bool guardServiceCalls(Message &message, Step &&step, const QString &faultText)
{
    try {
        step();
        return true;
    } catch (const NS_service::TransportError &) {
        message.ok = false;
        message.text = NS_service::networkFailureText();
    } catch (const NS_service::ServiceFault &) {
        message.ok = false;
        message.text = faultText;
    }
    return false;
}
