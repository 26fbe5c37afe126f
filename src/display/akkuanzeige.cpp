/*
 * Loads the battery pictures from the Qt resources at construction and hands them out by id; a
 * failed load or an unknown id is logged and passed to fatalError.
 */
#include "akkuanzeige.h"

#include "app/logging.h"

#include <iterator>

namespace {

// In id order, from FIRST_ID.
const char *const PICTURE_NAMES[] = {
    ":/Resources/batterie-00.png",     ":/Resources/batterie-20.png",
    ":/Resources/batterie-40.png",     ":/Resources/batterie-60.png",
    ":/Resources/batterie-80.png",     ":/Resources/batterie-00-l.png",
    ":/Resources/batterie-20-l.png",   ":/Resources/batterie-40-l.png",
    ":/Resources/batterie-60-l.png",   ":/Resources/batterie-80-l.png",
    ":/Resources/batterie-defekt.png",
};

// A picture added without moving LAST_ID fails to compile here.
static_assert(std::size(PICTURE_NAMES) == AkkuAnzeige::LAST_ID - AkkuAnzeige::FIRST_ID + 1);

} // namespace

AkkuAnzeige::AkkuAnzeige()
{
    // Every id gets its pixmap before loading starts, so the map is complete even when a load
    // fails.
    for (unsigned int id = FIRST_ID; id <= LAST_ID; ++id)
        pictures[id] = std::make_unique<QPixmap>();
    for (unsigned int id = FIRST_ID; id <= LAST_ID; ++id) {
        if (!pictures[id]->load(QLatin1String(PICTURE_NAMES[id - FIRST_ID]))) {
            VLOG(LOG_LEVEL_FATAL, "displayValueItem not FOUND!");
            fatalError();
            break;
        }
    }
}

AkkuAnzeige::~AkkuAnzeige() = default;

// The pixmap stays owned by this object; callers must not delete it.
const QPixmap *AkkuAnzeige::getAkkuAnzeigeBitMapByID(unsigned int id) const
{
    const auto iter = pictures.find(id);
    if (iter == pictures.end()) {
        VLOG(LOG_LEVEL_FATAL, "failed to get bitmap, returning 0");
        fatalError();
        return nullptr;
    }
    return iter->second.get();
}
