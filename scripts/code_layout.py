"""How the lists of functions that a release build lays out together (cmake/HotFunctions.txt and
cmake/StartFunctions.txt) name a function's section, and how they are read back. Used by scripts/order-functions
and scripts/order-start-functions."""
import re

THUNK = re.compile(r"_ZT(?:h(?:n?\d+)_|v(?:n?\d+)_(?:n?\d+)_|c(?:(?:h(?:n?\d+)_|v(?:n?\d+)_(?:n?\d+)_){2}))(.+)")
COMPLETE_OBJECT = re.compile(r"([CD])1E")

def sections_of(name):
    """The names of the sections that may hold a function's code. The compiler puts a thunk in the section of
    the function it leads to, and a constructor or destructor of the complete object, where it is the same
    code as that of the base object, in the section named after the latter."""
    names = [name]
    thunk = THUNK.fullmatch(name)
    if thunk:
        names.append("_Z" + thunk.group(1))
    for each in list(names):
        base_object = COMPLETE_OBJECT.sub(r"\g<1>2E", each)
        if base_object != each:
            names.append(base_object)
    return names

def source_name_end(name, i):
    """Where the name that starts at i with its length ends, or None."""
    j = i
    while j < len(name) and name[j].isdigit():
        j += 1
    return j + int(name[i:j]) if j > i else None

def pattern_of(section):
    """The section's name with its parameters left open, where the name plainly says where they begin (an
    ordinary function or member, not a template, a lambda or a copy that the compiler specialised): a function
    that gains or loses a parameter keeps its place in the block, as do its overloads beside it. Otherwise the
    name itself."""
    s = section
    if not s.startswith("_Z") or "." in s:
        return s
    i = 2
    if s.startswith("N", i):
        i += 1
        while i < len(s) and s[i] in "rVK":
            i += 1
        if i < len(s) and s[i] in "RO":
            i += 1
        while i < len(s) and s[i] != "E":
            if s[i].isdigit():
                i = source_name_end(s, i)
            elif s.startswith(("St", "Sa", "Sb", "Ss", "Si", "So", "Sd"), i):
                i += 2
            elif s[i] == "S" and re.match(r"S[0-9A-Z]*_", s[i:]):
                i = s.index("_", i) + 1
            elif s.startswith(("C1", "C2", "C3", "D0", "D1", "D2"), i):
                i += 2
            elif re.match(r"[a-z]{2}", s[i:]) and not s.startswith("cv", i):
                i += 2  # an operator
            else:
                return s
            if i is None or i >= len(s):
                return s
        end = i + 1
    else:
        if s.startswith("L", i):
            i += 1
        end = source_name_end(s, i)
        if end is None or end >= len(s) or s[end] in "IB":
            return s
    return s[:end] + "*" if end < len(s) else s


def matches(line, section):
    """Whether a line of a list takes the section: a line that ends in `*` takes every name that it begins."""
    return section.startswith(line[:-1]) if line.endswith("*") else section == line


class Placements:
    """Which line of a list takes each of a set of sections, as the linker does: the first line that matches it."""

    def __init__(self, lines, sections):
        first = {}
        for index, line in enumerate(lines):
            first.setdefault(line, index)
        self.line_of = {}
        for section in sections:
            candidates = [section] + [section[:end] + "*" for end in range(2, len(section) + 1)]
            found = [first[c] for c in candidates if c in first]
            if found:
                self.line_of[section] = min(found)
        self.used = set(self.line_of.values())

    def line(self, section):
        return self.line_of.get(section)
