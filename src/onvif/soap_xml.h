// SPDX-License-Identifier: GPL-3.0-or-later
// A read-only view of one SOAP message parsed by libxml2: elements are found
// by namespace and local name, so any prefix a camera chooses reads the same.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace onvif {

// Messages larger than this are refused unread.
constexpr size_t kMaxSoapBytes = 64 * 1024;

// The SOAP 1.1 and 1.2 envelope namespaces; both are read everywhere.
inline constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(_xmlNode* node) : m_node(node) {}
    explicit operator bool() const { return m_node != nullptr; }

    std::string LocalName() const;
    std::string Namespace() const;
    // The element's text content with surrounding white space removed.
    std::string Text() const;
    // An attribute without namespace; empty when missing.
    std::string Attribute(const char* name) const;
    // The first child element with this local name in any of the namespaces
    // (nullptr in the list: any namespace).
    XmlElement Child(std::string_view localName, std::initializer_list<const char*> namespaces = {nullptr}) const;
    std::vector<XmlElement> Children(std::string_view localName,
                                     std::initializer_list<const char*> namespaces = {nullptr}) const;
    // The first child element, whatever its name.
    XmlElement FirstChild() const;
    // The first descendant in document order with this local name (any namespace).
    XmlElement Find(std::string_view localName) const;
    // The text of a chain of children by local name; empty when one is missing.
    std::string PathText(std::initializer_list<std::string_view> path) const;
    // The namespace a "prefix:name" text in this element resolves to; empty when none.
    std::string ResolvePrefix(std::string_view qname) const;

private:
    _xmlNode* m_node = nullptr;
};

class SoapDocument {
public:
    // Parses without network access, entity expansion or DTD loading; false
    // for text that is not well-formed XML, too large, or not a SOAP envelope.
    bool Parse(std::string_view text);

    XmlElement Envelope() const { return m_envelope; }
    XmlElement Header() const;
    XmlElement Body() const;
    // The first element inside Body; empty when there is none.
    XmlElement Payload() const;

private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    std::unique_ptr<_xmlDoc, Free> m_doc;
    XmlElement m_envelope;
};

// "a b\tc" as its white-space separated words.
std::vector<std::string> SplitWords(std::string_view text);

}  // namespace onvif
