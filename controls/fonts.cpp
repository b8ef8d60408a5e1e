/*
 * Builds fonts by family name and pixel height, with substitute families registered in order of
 * preference for names the system lacks.
 */
#include "controls/fonts.h"

#include <QStringList>

namespace fractal {

namespace {

void registerSubstitutes() {
    const QStringList narrowSans = {"Liberation Sans Narrow", "Nimbus Sans Narrow",
                                    "DejaVu Sans Condensed", "DejaVu Sans"};
    QFont::insertSubstitutions("MS Sans Serif", QStringList{"Microsoft Sans Serif"} + narrowSans);
    QFont::insertSubstitutions("Impact", QStringList{"Anton", "Oswald"} + narrowSans);
}

} // namespace

QFont classicFont(const QString& family, int pixelHeight) {
    // The initializer runs on the first call alone, before the first font here is built.
    static const bool registered = (registerSubstitutes(), true);
    (void)registered;
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace fractal
