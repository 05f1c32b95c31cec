// State of the favourites page: the stored favourites, newest first. GUI-thread only.
#pragma once

#include "screens/library/library_screen.h"

namespace vorlu {

class FavoriteScreenState : public LibraryScreenState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FavoriteScreenState(QObject *parent = nullptr);

protected:
    QCoro::Task<QList<QVariantMap>> readRows() override;
    QCoro::Task<void> removeRow(QVariantMap row) override;
    QCoro::Task<void> clearStore() override;
    QString clearQuestion() const override { return QStringLiteral("بارلىق ساقلانمىلارنى تازىلامسىز؟"); }
};

} // namespace vorlu
