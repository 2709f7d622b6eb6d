/* The band iterator of the column regions (and of the save-as core): the base's first, last,
 * advance and retreat over the seven operations of a band's doubly linked object chain. */
#include "grid/view/styles/regions.h"

bool iterator::first()
{
    // An empty chain sets both flags: the position is before the first and after the last at once,
    // so advance() and retreat() then answer false without touching the chain.
    if (toFirst()) {
        before_first_ = 0;
        after_last_ = 0;
        return true;
    }
    before_first_ = 1;
    after_last_ = 1;
    return false;
}

bool iterator::last()
{
    if (toLast()) {
        before_first_ = 0;
        after_last_ = 0;
        return true;
    }
    before_first_ = 1;
    after_last_ = 1;
    return false;
}

bool iterator::advance()
{
    // The end is tested before the start, so an empty iterator stops here instead of calling
    // first() again. From before the first object the step lands on the first one.
    if (after_last_)
        return false;
    if (before_first_)
        return first();
    if (next())
        return true;
    // Running off the end leaves this flag as the position, and a following retreat() comes back
    // through last().
    after_last_ = 1;
    before_first_ = empty() ? 1 : 0;
    return false;
}

bool iterator::retreat()
{
    if (before_first_)
        return false;
    if (after_last_)
        return last();
    if (previous())
        return true;
    before_first_ = 1;
    after_last_ = empty() ? 1 : 0;
    return false;
}

region_gob_iterator::region_gob_iterator(RF_BAND* band) : band_(band)
{
    // Starts in front of the chain, so the first advance() gives first_object.
    before_first_ = 1;
    after_last_ = empty() ? 1 : 0;
}

bool region_gob_iterator::toFirst()
{
    current_ = band_ ? band_->first_object : nullptr;
    return current_ != nullptr;
}

bool region_gob_iterator::toLast()
{
    current_ = band_ ? band_->last_object : nullptr;
    return current_ != nullptr;
}

bool region_gob_iterator::next()
{
    current_ = current_ ? current_->next : nullptr;
    return current_ != nullptr;
}

bool region_gob_iterator::previous()
{
    current_ = current_ ? current_->prev : nullptr;
    return current_ != nullptr;
}

bool region_gob_iterator::empty() { return !band_ || !band_->first_object; }

// Without a current object this and moreAfter() answer true.
bool region_gob_iterator::moreBefore() { return !current_ || current_->prev != nullptr; }

bool region_gob_iterator::moreAfter() { return !current_ || current_->next != nullptr; }
