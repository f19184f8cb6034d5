"""How the lists of functions that a release build lays out together (cmake/HotFunctions.txt and
cmake/StartFunctions.txt) name a function's section, and how they are read back. Used by scripts/order-functions
and scripts/order-start-functions."""
import bisect
import fnmatch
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
    ordinary function or member, not a template or a copy that the compiler specialised): a function that gains
    or loses a parameter keeps its place in the block, as do its overloads beside it. A lambda or another local
    entity is named by the function that holds it, open after that function's name, since its own name spells
    out that function's parameters; a thunk leaves open the offset that it adjusts by, which moves when a member
    is added before its base. Otherwise the name itself."""
    s = section
    if not s.startswith("_Z") or "." in s:
        return s
    if s.startswith("_ZZ"):
        enclosing = pattern_of("_Z" + s[3:])
        return "_ZZ" + enclosing[2:] if enclosing.endswith("*") else s
    thunk = re.match(r"_ZT([hv])(?:n?\d+_){1,2}", s)
    if thunk and (thunk.group(1) == "h") == (thunk.group(0).count("_") == 2):
        target = pattern_of("_Z" + s[thunk.end():])
        return f"_ZT{thunk.group(1)}*_" + target[2:]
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


def is_prefix(line):
    """Whether a line's only wildcard is its last character, so that it takes the names that it begins."""
    return line.endswith("*") and "*" not in line[:-1]


def matches(line, section):
    """Whether a line of a list takes the section: a `*` stands for any run of characters, as in the linker's
    script, and a line that ends in one takes every name that it begins."""
    if "*" not in line:
        return section == line
    return section.startswith(line[:-1]) if is_prefix(line) else fnmatch.fnmatchcase(section, line)


def read_list(path):
    """The lines of a list that name functions, with their numbers."""
    with open(path) as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield number, line


class Functions:
    """A set of names, asked whether a line of a list names any of them."""

    def __init__(self, names):
        self.names = sorted(set(names))
        self.exact = set(self.names)

    def named_by(self, line):
        if "*" not in line:
            return line in self.exact
        if is_prefix(line):
            at = bisect.bisect_left(self.names, line[:-1])
            return at < len(self.names) and self.names[at].startswith(line[:-1])
        return any(fnmatch.fnmatchcase(name, line) for name in self.names)


class Placements:
    """Which line of a list takes each of a set of sections, as the linker does: the first line that matches it."""

    def __init__(self, lines, sections):
        first = {}
        wild = []
        for index, line in enumerate(lines):
            first.setdefault(line, index)
            if "*" in line and not is_prefix(line):
                wild.append((index, line))
        self.line_of = {}
        for section in sections:
            candidates = [section] + [section[:end] + "*" for end in range(2, len(section) + 1)]
            found = [first[c] for c in candidates if c in first]
            found += [index for index, line in wild if fnmatch.fnmatchcase(section, line)]
            if found:
                self.line_of[section] = min(found)
        self.used = set(self.line_of.values())

    def line(self, section):
        return self.line_of.get(section)
