// The program's tool-bar and menu pictures, drawn from SVG.

#include "foundation/ui/DrawnIcon.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon drawnIcon(const std::string& folder, const char* name, const char* themeName) {
    QIcon ours;
    for (const int size : {16, 24}) {
        // Each size has its own drawing so that its lines stay on whole pixels.
        QSvgRenderer renderer(QString::fromStdString(folder + name + "-" + std::to_string(size) + ".svg"));
        if (!renderer.isValid()) {
            continue;
        }
        for (const int scale : {1, 2}) {
            QPixmap pixmap(size * scale, size * scale);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            pixmap.setDevicePixelRatio(scale);
            ours.addPixmap(pixmap);
        }
    }
    return themeName != nullptr ? QIcon::fromTheme(themeName, ours) : ours;
}

QIcon drawnIcon(const char* name) {
    return drawnIcon(QCoreApplication::applicationDirPath().toStdString() + "/icons/", name);
}
