#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

class QQmlEngine;

// Runs the engine's asynchronous creations in short slices, one slice per turn of the event loop,
// so that the rows a long chat makes ahead of its view never hold up a frame, a timer or input for
// long. (The window's own controller runs slices of a third of a frame twice over, which with a
// frame in the same turn passes the frame's time.)
class SlicedIncubationController : public QObject, public QQmlIncubationController {
public:
    // How long one slice creates objects; the object under way when it ends is finished first.
    static constexpr int sliceMs = 3;

    // Gives the engine a controller of this kind for the engine's life.
    static void install(QQmlEngine &engine);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    explicit SlicedIncubationController(QObject *parent);

    QTimer m_nextSlice;
};
