// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome of one call to a camera's device service, with a message for
// people when it failed.
#pragma once

#include <string>

namespace onvif {

enum class OnvifError {
    None,
    BadAddress,      // the XAddr is not an http URL we can reach
    Unreachable,     // no connection, or no reply in time
    Aborted,
    AccountRefused,  // the camera refused user or password
    NotSupported,    // the camera does not offer this operation
    InvalidValue,    // the camera refused a value we sent
    Fault,           // any other SOAP fault
    BadReply,        // not the SOAP answer asked for
};

struct OnvifResult {
    OnvifError error = OnvifError::None;
    std::string message;  // for people; empty when all went well

    bool Ok() const { return error == OnvifError::None; }
    static OnvifResult Fail(OnvifError error, std::string message) { return {error, std::move(message)}; }
};

}  // namespace onvif
