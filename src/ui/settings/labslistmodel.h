#pragma once

#include "labs.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration>

// A list model whose rows follow the opt-in features of `labs`: followLabs() runs when the object
// is set and on every change of the enabled set.
class LabsListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(Labs *labs READ labs WRITE setLabs NOTIFY labsChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    Labs *labs() const
    {
        return m_labs;
    }
    void setLabs(Labs *labs);

Q_SIGNALS:
    void labsChanged();

protected:
    virtual void followLabs() = 0;

private:
    QPointer<Labs> m_labs;
};
