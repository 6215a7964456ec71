#pragma once

#include <QString>

/// The address of an open-address action.
namespace URLAddress {

/// Whether the text is a well-formed URL reference: absolute ("http://www.") or relative (a
/// bare word); a space or another character a URL may not hold makes it fail, as does the
/// empty text.
bool parses(const QString &address);
/// What a suggested name shows of an address that parses: the last component of its path
/// ("b.html" of "http://host/a/b.html", "www." of "http://www."); the address itself when it
/// does not parse.
QString nameComponent(const QString &address);

/// Mail text: the action stores every line break as a carriage return, the view shows line feeds.
QString storedMessage(const QString &shown);
QString shownMessage(const QString &stored);

} // namespace URLAddress
