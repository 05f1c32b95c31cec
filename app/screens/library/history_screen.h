// State of the watch-history page: the stored history, newest first, with the episode title
// and the watch time of each entry. GUI-thread only.
#pragma once

#include "screens/library/library_screen.h"

namespace vorlu {

class HistoryScreenState : public LibraryScreenState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit HistoryScreenState(QObject *parent = nullptr);

protected:
    QCoro::Task<QList<QVariantMap>> readRows() override;
    QCoro::Task<void> removeRow(QVariantMap row) override;
    QCoro::Task<void> clearStore() override;
    QString clearQuestion() const override { return QStringLiteral("بارلىق كۆرۈش تارىخىنى تازىلامسىز؟"); }
};

} // namespace vorlu
