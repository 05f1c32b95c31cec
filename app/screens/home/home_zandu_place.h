// What the home page remembers of where its views stood: the landscape grid's scroll offset,
// its focused card, whether the category row holds the focus and whether the landscape Home
// tab was ever drawn (what Back reads), and each list's scroll place kept across a switch of
// layout. Written by the views; GUI-thread only; owned by the home state.
#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace vorlu {

class HomeZanduPlace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page")
    Q_PROPERTY(qreal gridOffset READ gridOffset WRITE setGridOffset NOTIFY changed FINAL)
    Q_PROPERTY(int focusedCard READ focusedCard WRITE setFocusedCard NOTIFY changed FINAL)
    Q_PROPERTY(bool topRowHasFocus READ topRowHasFocus WRITE setTopRowHasFocus NOTIFY changed FINAL)
    Q_PROPERTY(bool homeTabAttached READ homeTabAttached WRITE setHomeTabAttached NOTIFY changed FINAL)
public:
    using QObject::QObject;

    qreal gridOffset() const { return m_gridOffset; }
    void setGridOffset(qreal offset);
    int focusedCard() const { return m_focusedCard; }
    void setFocusedCard(int index);
    bool topRowHasFocus() const { return m_topRowHasFocus; }
    void setTopRowHasFocus(bool focus);
    bool homeTabAttached() const { return m_homeTabAttached; }
    void setHomeTabAttached(bool attached);

    // The scroll place of one of the views' lists (by a name the view gives it); 0 for a list
    // not seen yet.
    Q_INVOKABLE void keepListPlace(const QString &list, double offset);
    Q_INVOKABLE double listPlace(const QString &list) const;

Q_SIGNALS:
    void changed();

private:
    qreal m_gridOffset = 0;
    int m_focusedCard = -1;
    bool m_topRowHasFocus = false;
    bool m_homeTabAttached = false;
    QHash<QString, double> m_listPlaces;
};

} // namespace vorlu
