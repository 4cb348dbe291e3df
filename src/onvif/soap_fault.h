// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a SOAP fault (1.1 or 1.2) from a camera into a result that says in
// plain words what went wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "onvif/onvif_result.h"
#include "onvif/soap_xml.h"

namespace onvif {

struct SoapFault {
    std::vector<std::string> codes;  // Code, then every Subcode (1.2) or the faultcode (1.1), as "ns#local"
    std::string reason;
};

// False when the document's body holds no Fault.
bool ReadSoapFault(const SoapDocument& doc, SoapFault* fault);

// Account refused for ter:NotAuthorized or wsse:FailedAuthentication (and the
// other WS-Security token errors), not supported for ActionNotSupported and
// the like, invalid value for InvalidArgVal and InvalidArgs.
OnvifResult MapFault(const SoapFault& fault);

}  // namespace onvif
