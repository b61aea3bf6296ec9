/*
 * Keeps component ownership. A component adds itself to its owner's list and inherits the owner's
 * designing state; destruction deletes the owned components newest first, then removes itself from
 * its owner's list.
 */
#include "classlib/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : FOwner(owner)
{
    if (FOwner != nullptr) {
        FOwner->FComponents.push_back(this);
        if (FOwner->Designing())
            FState |= cs::csDesigning;
    }
}

TComponent::~TComponent()
{
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        // Clearing FOwner keeps the child's destructor from searching this vector, from which it
        // was already popped.
        last->FOwner = nullptr;
        delete last;
    }
    if (FOwner != nullptr) {
        auto& siblings = FOwner->FComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::SetDesigning(bool designing)
{
    if (designing)
        FState |= cs::csDesigning;
    else
        FState &= ~cs::csDesigning;
    // The state is set on the whole owned tree, depth first.
    for (TComponent* child : FComponents)
        child->SetDesigning(designing);
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    // Only direct children are searched, and the first one with that name wins.
    for (TComponent* component : FComponents)
        if (component->Name() == name)
            return component;
    return nullptr;
}
