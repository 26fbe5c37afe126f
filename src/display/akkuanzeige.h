#pragma once

#include <QPixmap>
#include <map>
#include <memory>

// The battery symbols, by picture id: 1 to 5 the charge levels (empty, 20, 40, 60, 80), 6 to
// 10 the same while charging, 11 a defective or missing battery. The view picks the one for
// the battery record; the own picture of the base class is not used.
class AkkuAnzeige : public QPixmap
{
public:
    static constexpr unsigned int FIRST_ID = 1;
    static constexpr unsigned int LAST_ID = 11;

    AkkuAnzeige();
    ~AkkuAnzeige();

    AkkuAnzeige(const AkkuAnzeige &) = delete;
    AkkuAnzeige &operator=(const AkkuAnzeige &) = delete;

    // An unknown id is fatal and gives null.
    const QPixmap *getAkkuAnzeigeBitMapByID(unsigned int id) const;

private:
    std::map<unsigned int, std::unique_ptr<QPixmap>> pictures;
};
