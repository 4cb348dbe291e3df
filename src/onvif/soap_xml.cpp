// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/soap_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

namespace onvif {

namespace {

// Returns true at the first list entry that is nullptr (any namespace) or that equals the node's
// namespace URI. An element with no namespace matches only through nullptr, and an empty list
// matches nothing.
bool InNamespaces(const xmlNode* node, std::initializer_list<const char*> namespaces)
{
    for (const char* ns : namespaces) {
        if (ns == nullptr)
            return true;
        if (node->ns && node->ns->href && std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0)
            return true;
    }
    return false;
}

// Only element nodes can match, so a text or comment node never does. The local name is compared
// exactly and case-sensitively, and the prefix is not part of node->name.
bool NameIs(const xmlNode* node, std::string_view localName)
{
    return node->type == XML_ELEMENT_NODE && node->name &&
           localName == reinterpret_cast<const char*>(node->name);
}

// Strips spaces, tabs, CR and LF from both ends, so "  ab \n" becomes "ab". Blank or empty text
// gives an empty view, and the view points into the caller's buffer.
std::string_view Trim(std::string_view text)
{
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Depth-first, pre-order search that leaves out node itself. Each child is tested before its own
// descendants, so the first match in document order wins, and the recursion is as deep as the
// nesting.
xmlNode* FindIn(xmlNode* node, std::string_view localName)
{
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (NameIs(child, localName))
            return child;
        if (xmlNode* found = FindIn(child, localName))
            return found;
    }
    return nullptr;
}

}  // namespace

std::string XmlElement::LocalName() const
{
    return m_node && m_node->name ? reinterpret_cast<const char*>(m_node->name) : "";
}

std::string XmlElement::Namespace() const
{
    return m_node && m_node->ns && m_node->ns->href ? reinterpret_cast<const char*>(m_node->ns->href) : "";
}

std::string XmlElement::Text() const
{
    if (!m_node)
        return {};
    // xmlNodeGetContent joins the text of every descendant, so an element with child elements
    // gives their texts run together. The buffer belongs to this method and is freed after the
    // copy.
    xmlChar* content = xmlNodeGetContent(m_node);
    if (!content)
        return {};
    std::string text(Trim(reinterpret_cast<const char*>(content)));
    xmlFree(content);
    return text;
}

std::string XmlElement::Attribute(const char* name) const
{
    if (!m_node)
        return {};
    // xmlGetNoNsProp skips attributes in a namespace, so a prefixed attribute such as
    // s:mustUnderstand is not found.
    xmlChar* value = xmlGetNoNsProp(m_node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(Trim(reinterpret_cast<const char*>(value)));
    xmlFree(value);
    return text;
}

XmlElement XmlElement::Child(std::string_view localName, std::initializer_list<const char*> namespaces) const
{
    for (xmlNode* child = m_node ? m_node->children : nullptr; child; child = child->next) {
        if (NameIs(child, localName) && InNamespaces(child, namespaces))
            return XmlElement(child);
    }
    return {};
}

std::vector<XmlElement> XmlElement::Children(std::string_view localName,
                                             std::initializer_list<const char*> namespaces) const
{
    std::vector<XmlElement> found;
    for (xmlNode* child = m_node ? m_node->children : nullptr; child; child = child->next) {
        if (NameIs(child, localName) && InNamespaces(child, namespaces))
            found.emplace_back(child);
    }
    return found;
}

XmlElement XmlElement::FirstChild() const
{
    // Text and comment nodes are skipped. NOBLANKS parsing has already dropped the white space
    // between elements.
    for (xmlNode* child = m_node ? m_node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return XmlElement(child);
    }
    return {};
}

XmlElement XmlElement::Find(std::string_view localName) const
{
    return XmlElement(FindIn(m_node, localName));
}

std::string XmlElement::PathText(std::initializer_list<std::string_view> path) const
{
    // Each step uses Child's default list, so any namespace is accepted at every level. An empty
    // path returns this element's own text.
    XmlElement at = *this;
    for (std::string_view name : path) {
        at = at.Child(name);
        if (!at)
            return {};
    }
    return at.Text();
}

std::string XmlElement::ResolvePrefix(std::string_view qname) const
{
    // For "tns:Foo" the prefix "tns" is looked up. Text without a colon, or with a prefix that is
    // not bound, gives an empty string.
    const size_t colon = qname.find(':');
    if (!m_node || colon == std::string_view::npos)
        return {};
    const std::string prefix(qname.substr(0, colon));
    // xmlSearchNs looks at this node and then its ancestors, so a declaration on the envelope is
    // seen from deep elements.
    xmlNs* ns = xmlSearchNs(m_node->doc, m_node, reinterpret_cast<const xmlChar*>(prefix.c_str()));
    return ns && ns->href ? reinterpret_cast<const char*>(ns->href) : "";
}

void SoapDocument::Free::operator()(_xmlDoc* doc) const
{
    xmlFreeDoc(doc);
}

bool SoapDocument::Parse(std::string_view text)
{
    // Resetting first leaves the object empty whenever Parse fails. XmlElement values from an
    // earlier Parse point into the freed tree and must not be used again.
    m_doc.reset();
    m_envelope = {};
    if (text.empty() || text.size() > kMaxSoapBytes)
        return false;
    // No entities, no DTD, no network: a datagram from anyone must not make
    // the parser fetch or expand anything.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "message.xml", nullptr, options);
    if (!doc)
        return false;
    // m_doc takes ownership before the checks below, so a rejected tree is still freed by the next
    // Parse or by the destructor.
    m_doc.reset(doc);
    // Any DOCTYPE, internal or external, rejects the message even though it parsed.
    if (doc->intSubset || doc->extSubset)
        return false;
    xmlNode* root = xmlDocGetRootElement(doc);
    // The root must be an element named Envelope in the SOAP 1.1 or 1.2 namespace.
    if (!root || !NameIs(root, "Envelope") || !InNamespaces(root, {kSoap11, kSoap12}))
        return false;
    m_envelope = XmlElement(root);
    return true;
}

XmlElement SoapDocument::Header() const
{
    return m_envelope.Child("Header", {kSoap11, kSoap12});
}

XmlElement SoapDocument::Body() const
{
    return m_envelope.Child("Body", {kSoap11, kSoap12});
}

XmlElement SoapDocument::Payload() const
{
    const XmlElement body = Body();
    if (!body)
        return {};
    // Whatever the element's name, it is returned, including a Fault.
    return body.FirstChild();
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    size_t at = 0;
    const char* space = " \t\r\n";
    // Each pass finds where the next word starts and then where it ends. Runs of white space
    // collapse, so "a  b\tc\n" gives three words and blank text gives none.
    while ((at = text.find_first_not_of(space, at)) != std::string_view::npos) {
        const size_t end = text.find_first_of(space, at);
        // For the last word end is npos, and substr then takes the rest of the text.
        words.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end;
    }
    return words;
}

}  // namespace onvif
