// The ordered object list inside the list objects: a circular doubly linked list with a head, a
// tail, a count and one cursor.
#include "sessions/component/object_model.h"

namespace qw::component {

bool ObjectList::add(void* object)
{
    Node* node = static_cast<Node*>(QwHeap_malloc(sizeof(Node)));
    if (!node)
        return false;
    node->object = object;
    if (!head_) {
        node->next = node->previous = node;
        head_ = node;
    } else {
        node->previous = tail_;
        node->next = tail_->next;
        tail_->next->previous = node;
        tail_->next = node;
    }
    tail_ = cursor_ = node;
    ++count_;
    return true;
}

void* ObjectList::remove(void* object)
{
    Node* node = head_;
    for (unsigned long i = 0; i < count_; ++i, node = node->next) {
        if (node->object != object)
            continue;
        if (count_ == 1) {
            head_ = tail_ = cursor_ = nullptr;
        } else {
            node->previous->next = node->next;
            node->next->previous = node->previous;
            if (head_ == node)
                head_ = node->next;
            if (tail_ == node)
                tail_ = node->previous;
            if (cursor_ == node)
                cursor_ = nullptr;
        }
        --count_;
        QwHeap_free(node);
        return object;
    }
    return nullptr;
}

void* ObjectList::first()
{
    cursor_ = head_;
    return cursor_ ? cursor_->object : nullptr;
}

void* ObjectList::last()
{
    cursor_ = tail_;
    return cursor_ ? cursor_->object : nullptr;
}

// Past the tail (or the head) the cursor is off the list, and the move answers null.
void* ObjectList::next()
{
    if (!cursor_)
        return nullptr;
    cursor_ = cursor_ == tail_ ? nullptr : cursor_->next;
    return cursor_ ? cursor_->object : nullptr;
}

void* ObjectList::previous()
{
    if (!cursor_)
        return nullptr;
    cursor_ = cursor_ == head_ ? nullptr : cursor_->previous;
    return cursor_ ? cursor_->object : nullptr;
}

void ObjectList::clear()
{
    while (head_)
        remove(head_->object);
}

}  // namespace qw::component
