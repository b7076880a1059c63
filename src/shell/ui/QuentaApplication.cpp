// The application object, which catches what escapes an event handler.

#include "shell/ui/QuentaApplication.h"

#include "foundation/Log.h"
#include "platform/Dialogs.h"
#include "shell/ErrorGuard.h"

#include <QEvent>
#include <QTimer>

#include <cstdlib>

// QApplication keeps the reference to argc, so the caller's variable must live as long as this
// object.
QuentaApplication::QuentaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuentaApplication::notify(QObject* receiver, QEvent* event) {
    return deliver([&] { return QApplication::notify(receiver, event); }, event->type() == QEvent::Paint);
}

bool QuentaApplication::deliver(const std::function<bool()>& delivery, bool paint) {
    // Stays false when the delivery throws, because the assignment inside the guard is then never
    // reached.
    bool result = false;
    runGuarded([&] { result = delivery(); }, [paint](const std::string& text) { reportError(text, paint); });
    return result;
}

// The queued call holds its own copy of the text, as the caller's string may be gone when the
// timer fires.
void QuentaApplication::reportError(const std::string& text, bool duringPaint) {
    if (duringPaint) {
        // A modal box would run a message loop inside the paint.
        QTimer::singleShot(0, [text] { showError(text); });
    } else {
        showError(text);
    }
}

// One non-empty variable is enough: QT_QPA_PLATFORM=offscreen passes without any display, while
// DISPLAY set to an empty string counts as unset.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}
