#pragma once
/// The application object: Qt's, with one place that catches what escapes an
/// event handler. An ApplicationException is shown in the error box with its
/// text, another standard exception as "C++ error: " and its message,
/// anything else as "Unknown error.". The box never opens inside a paint
/// event: there it is shown once the event loop is back.

#include <QApplication>

#include <functional>
#include <string>

class QuentaApplication : public QApplication {
public:
    QuentaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Runs an event's delivery and shows what escapes it; false when
    /// something escaped.
    static bool deliver(const std::function<bool()>& delivery, bool duringPaint);

    /// The error box, now or (during a paint event) queued.
    static void reportError(const std::string& text, bool duringPaint);
};

/// Whether a window can be shown: a platform was named, or an X or Wayland
/// display is set.
bool hasDisplay();
