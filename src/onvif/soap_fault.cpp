// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/soap_fault.h"

namespace onvif {

namespace {

// "ter:NotAuthorized" in its element as "namespace#NotAuthorized"; a prefix
// that does not resolve keeps its text so the local name still counts.
std::string Qualified(const XmlElement& element)
{
    // ResolvePrefix is handed the whole text; an empty namespace leaves just "#local", which
    // LocalOf still splits, and text without a colon is kept whole as the local part.
    const std::string text = element.Text();
    const size_t colon = text.find(':');
    const std::string local = colon == std::string::npos ? text : text.substr(colon + 1);
    const std::string ns = element.ResolvePrefix(text);
    return (ns.empty() ? std::string() : ns) + "#" + local;
}

std::string LocalOf(const std::string& qualified)
{
    // Everything after the first '#'; a string without one comes back whole, since npos + 1 wraps
    // to 0.
    return qualified.substr(qualified.find('#') + 1);
}

}  // namespace

bool ReadSoapFault(const SoapDocument& doc, SoapFault* fault)
{
    *fault = {};
    const XmlElement body = doc.Body();
    const XmlElement element = body.Child("Fault", {kSoap11, kSoap12});
    if (!element)
        return false;
    // A Code child marks SOAP 1.2: Code/Value, then each nested Subcode/Value, are collected, at
    // most eight levels deep.
    if (const XmlElement code = element.Child("Code", {kSoap12})) {
        XmlElement level = code;
        for (int depth = 0; level && depth < 8; ++depth) {
            if (const XmlElement value = level.Child("Value", {kSoap12}))
                fault->codes.push_back(Qualified(value));
            level = level.Child("Subcode", {kSoap12});
        }
        const XmlElement reason = element.Child("Reason", {kSoap12});
        fault->reason = reason.Child("Text", {kSoap12}).Text();
    } else {
        // SOAP 1.1: faultcode and faultstring are unqualified.
        if (const XmlElement code = element.Child("faultcode"))
            fault->codes.push_back(Qualified(code));
        fault->reason = element.Child("faultstring").Text();
    }
    return true;
}

// All codes are scanned for an account error before any other mapping, so a NotAuthorized subcode
// wins even when another code would map to NotSupported or InvalidValue.
OnvifResult MapFault(const SoapFault& fault)
{
    constexpr std::string_view kSecurity =
        "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd#";
    const std::string detail = fault.reason.empty() ? std::string() : " (" + fault.reason + ")";
    for (const std::string& code : fault.codes) {
        const std::string local = LocalOf(code);
        // Any code in the WS-Security namespace counts as refused credentials, except the generic
        // Security one.
        if (local == "NotAuthorized" || local == "FailedAuthentication" || local == "InvalidSecurityToken" ||
            local == "FailedCheck" || (std::string_view(code).starts_with(kSecurity) && local != "Security"))
            return OnvifResult::Fail(OnvifError::AccountRefused,
                                     "the camera refused the user name or password" + detail);
    }
    for (const std::string& code : fault.codes) {
        const std::string local = LocalOf(code);
        if (local == "ActionNotSupported" || local == "NotSupported" || local == "OperationProhibited" ||
            local == "NoSuchService" || local == "InvalidAction")
            return OnvifResult::Fail(OnvifError::NotSupported, "the camera does not support this" + detail);
        // InvalidAction is tested first in the same pass and maps to NotSupported; any other local
        // name starting with Invalid maps to InvalidValue.
        if (local == "InvalidArgVal" || local == "InvalidArgs" || local == "InvalidArgument" ||
            local.starts_with("Invalid"))
            return OnvifResult::Fail(OnvifError::InvalidValue, "the camera refused a value" + detail);
    }
    // Codes such as a bare Receiver end here; the reason, when present, is appended in
    // parentheses.
    return OnvifResult::Fail(OnvifError::Fault,
                             "the camera answered with an error" + (detail.empty() ? std::string() : detail));
}

}  // namespace onvif
