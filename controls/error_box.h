#pragma once

#include <QString>

#include <functional>

namespace fractal {

// Runs one event handler. An exception that leaves it is shown in the error box and the program
// goes on with the next event; nothing unwinds into Qt. Every handler is called through here.
void dispatch(const std::function<void()>& handler);

// Shows an error box's text. The default releases any mouse hold and shows a modal critical
// message box titled "Fractal"; tests put a recorder in its place.
using ErrorPresenter = std::function<void(const QString& text)>;
ErrorPresenter setErrorPresenter(ErrorPresenter presenter);

} // namespace fractal
