/*
 * Joins the picture lists of seven families into one, moving the entries and keeping the families
 * in the order listed.
 */
#include "picture.h"

Pictures manifest() {
    Pictures all;
    for (Pictures (*family)() : {promoPictures, windowPictures, buttonPictures, skinPictures,
                                 fieldPictures, playerPictures, routePictures}) {
        Pictures part = family();
        all.insert(all.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    }
    return all;
}
