#pragma once

#include <vector>

#include "ZShared/Objects/Unknown.h"

namespace ork {

/// Base of every node of an expression or a statement.
///
/// Preparing a tree binds it to tables and changes it, so a tree that is to run again is kept unprepared and
/// a copy is prepared instead. A class becomes copyable by deriving from Cloneable and holding its sub-nodes
/// as Child members: its implicit copy constructor then does the rest.
class Node : public Interface<Node, 1451> {
protected:
    /// A copy made by the copy constructor of the most derived class.
    virtual smart_ptr<Node> CloneSelf() const;

private:
    friend class NodeRegistry;
};

/// Makes Self, which derives from Base, copyable: `class Node_Drop final : public Cloneable<Node_Drop,
/// SqlNode>`. Base's constructors are inherited, and reached as `Cloneable(...)`.
template <class Self, class Base>
class Cloneable : public Base {
public:
    using Base::Base;

protected:
    smart_ptr<Node> CloneSelf() const override { return MakeRef<Self>(static_cast<const Self&>(*this)); }
};

/// Keeps track of the deep copy in progress on this thread, so that a node with several parents is copied
/// once.
class NodeRegistry {
public:
    static bool get_IsCloning();

    /// The copy of inSource in the deep copy in progress, which this call begins when there is none.
    static smart_ptr<Node> CopyOf(const Node& inSource);
};

/// A deep copy of the tree.
template <class T>
smart_ptr<T> CloneTree(const T& inRoot) {
    return static_cast<T*>(NodeRegistry::CopyOf(inRoot).get());
}

/// A node's reference to a sub-node. It is a plain smart_ptr, except that copying it as part of a deep copy
/// copies the sub-node.
template <class T>
class Child : public smart_ptr<T> {
public:
    Child() = default;
    Child(std::nullptr_t) {}
    Child(T* inNode) : smart_ptr<T>(inNode) {}
    template <std::derived_from<T> U>
    Child(smart_ptr<U> inNode) : smart_ptr<T>(std::move(inNode)) {}

    Child(const Child& inOther)
        : smart_ptr<T>(inOther && NodeRegistry::get_IsCloning() ? CloneTree(*inOther)
                                                                : smart_ptr<T>(inOther)) {}
    Child(Child&&) noexcept = default;
    Child& operator=(const Child&) = default;
    Child& operator=(Child&&) noexcept = default;
};

template <class T>
using Children = std::vector<Child<T>>;

}  // namespace ork
