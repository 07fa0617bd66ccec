#include "CountdownNotice.h"

#include "WindowPlatform.h"

namespace vesperon::qt {

void NoticeBesideCountdown(CountdownWindow& countdown, DesktopNotices& notices) {
    if (WindowsStayOnTop()) return;
    countdown.SetDisplayFollower([&notices](bool shown, const QString& sentence) {
        if (shown) {
            notices.ShowBesideCountdown(sentence);
        } else {
            notices.CountdownClosed();
        }
    });
}

} // namespace vesperon::qt
