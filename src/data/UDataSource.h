#pragma once
// The link between a data set and whatever shows it: editors and grids name
// a data source, and the data set behind it can be changed in one place.
#include "data/UDataSet.h"

#include <QObject>
#include <QPointer>

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr) : QObject(parent) {}
    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet)
    {
        if (m_dataSet == dataSet)
            return;
        m_dataSet = dataSet;
        emit dataSetChanged();
    }

signals:
    void dataSetChanged();

private:
    QPointer<TDataSet> m_dataSet;
};
