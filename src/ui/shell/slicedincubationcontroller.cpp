#include "slicedincubationcontroller.h"

#include <QQmlEngine>

SlicedIncubationController::SlicedIncubationController(QObject *parent) : QObject(parent)
{
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, [this] {
        incubateFor(sliceMs);
        if (incubatingObjectCount() == 0)
            m_nextSlice.stop();
    });
}

void SlicedIncubationController::install(QQmlEngine &engine)
{
    // The engine detaches its controller when it goes; the controller goes with it as its child.
    engine.setIncubationController(new SlicedIncubationController(&engine));
}

void SlicedIncubationController::incubatingObjectCountChanged(int count)
{
    if (count == 0)
        m_nextSlice.stop();
    else if (!m_nextSlice.isActive())
        m_nextSlice.start();
}
