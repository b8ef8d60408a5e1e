#pragma once

#include <QKeyCombination>
#include <Qt>

// Every key the window binds for itself, in one place so that a new one is chosen beside the
// rest (docs/window.md lists them for the user). The picture's own keys, taken while it has the
// keyboard (+, =, -, the arrows, Enter, Esc, and Space with a drag), are its handler's
// (ui/main_window_gestures.cpp); Esc also stops a render and closes the colour panel.
namespace fractal::windowKeys {

inline constexpr QKeyCombination kBack = Qt::ALT | Qt::Key_Left;
inline constexpr QKeyCombination kForward = Qt::ALT | Qt::Key_Right;
inline constexpr QKeyCombination kCopyAsCommand = Qt::CTRL | Qt::SHIFT | Qt::Key_C;
inline constexpr QKeyCombination kSaveLocation = Qt::CTRL | Qt::Key_L;
inline constexpr QKeyCombination kFullScreen = Qt::Key_F11;
inline constexpr QKeyCombination kDeep = Qt::CTRL | Qt::Key_D;
inline constexpr QKeyCombination kColours = Qt::CTRL | Qt::Key_K;

} // namespace fractal::windowKeys
