// The main window's size and place across runs, kept in the settings file: its normal (not
// maximized) rectangle without the frame, in section "Main Window" as Left, Top, Width and Height,
// and Maximized as 0 or 1. Only screens that exist now are used: a rectangle saved on a screen
// that has gone comes back on one that is there. Qt's own saveGeometry is not used because it
// picks the screen by its number, which names another screen once the screens change.
#pragma once

#include <QMargins>
#include <QRect>

#include <vector>

class QWidget;
class CProfileStore;

// Where a window saved at `saved` goes among screens whose free areas are `areas` (the primary
// screen first): on the screen that holds the centre of the rectangle with its `frame`, else the
// one it overlaps most, else the first; made no larger than that area less the frame, and moved
// into it. `saved` itself when there is no screen or it is empty.
QRect PlaceOnScreens(const QRect& saved, const std::vector<QRect>& areas, const QMargins& frame);

// Writes where `window` is; FALSE, and the file unchanged, when it cannot be written.
bool SaveWindowPlacement(const QWidget& window, CProfileStore& store);
// Places `window`, which is not shown yet, where it was saved, on the screens there are now; false
// and nothing changed when nothing usable was saved.
bool RestoreWindowPlacement(QWidget& window, const CProfileStore& store);
