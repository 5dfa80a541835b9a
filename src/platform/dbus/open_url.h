// Opens a web page in the user's browser: the desktop portal's OpenURI over the session bus, or, when
// there is no bus or no portal answers, xdg-open started from an argument list. Only https addresses are
// opened.
#pragma once

#include <string>

namespace tessaron {

// How openURL opened the page.
enum class OpenedURL {
    nothing,  // not an https address, or neither way could start
    portal,   // the portal took OpenURI
    xdgOpen,  // xdg-open was started on it
};

// Opens `url` when it is an https address with no white space or control characters in it. Blocks until
// the portal answers, at most SessionBus::callTimeoutSeconds. Any thread but the session bus's own.
OpenedURL openURL(const std::string& url);

// Whether openURL would try `url`.
bool isOpenableURL(const std::string& url);

}  // namespace tessaron
