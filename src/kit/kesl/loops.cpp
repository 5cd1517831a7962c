// Combinational loops: an output whose = equation reads, through the
// feedback of other = equations alone, its own value. A registered output
// read in an equation is its present state, so a loop through a register
// is none.
#include <algorithm>
#include <map>
#include <set>

#include "base/text.h"
#include "kesl/elaborate.h"

namespace kesl {

namespace {

using base::upper;

// The strongly connected parts of a graph (Tarjan's algorithm, without
// recursion, so that a long chain cannot exhaust the stack).
std::vector<std::vector<size_t>> components(const std::vector<std::vector<size_t>>& next) {
    const size_t n = next.size(), unseen = SIZE_MAX;
    std::vector<size_t> index(n, unseen), low(n, 0), stack;
    std::vector<bool> on_stack(n, false);
    std::vector<std::vector<size_t>> parts;
    size_t counter = 0;
    for (size_t root = 0; root < n; ++root) {
        if (index[root] != unseen) continue;
        std::vector<std::pair<size_t, size_t>> walk = {{root, 0}};  // node, next edge
        index[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!walk.empty()) {
            auto& [v, edge] = walk.back();
            if (edge < next[v].size()) {
                const size_t w = next[v][edge++];
                if (index[w] == unseen) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    walk.emplace_back(w, 0);
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            const size_t done = v;
            walk.pop_back();
            if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
            if (low[done] != index[done]) continue;
            std::vector<size_t> part;
            size_t w = SIZE_MAX;
            while (w != done) {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                part.push_back(w);
            }
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

// A shortest way from start back to start inside part (breadth first).
std::vector<size_t> cycle(size_t start, const std::vector<std::vector<size_t>>& next,
                          const std::set<size_t>& part) {
    std::map<size_t, size_t> from;
    std::vector<size_t> queue = {start};
    for (size_t i = 0; i < queue.size(); ++i) {
        for (size_t w : next[queue[i]]) {
            if (!part.count(w)) continue;
            if (w == start) {
                std::vector<size_t> path = {start};
                for (size_t v = queue[i]; v != start; v = from[v]) path.push_back(v);
                path.push_back(start);
                std::reverse(path.begin() + 1, path.end() - 1);
                return path;
            }
            if (from.emplace(w, queue[i]).second) queue.push_back(w);
        }
    }
    return {};
}

}  // namespace

NameFinder::NameFinder(const std::vector<std::string>& names) : found_(names.size(), false) {
    for (size_t i = 0; i < names.size(); ++i) {
        index_.emplace(names[i], i);
        lengths_ |= std::uint64_t{1} << std::min<size_t>(names[i].size(), 63);
        initials_.set(initial(names[i]));
    }
}

void NameFinder::add(const Expr& root) {
    if (all_found()) return;
    stack_.assign(1, &root);
    while (!stack_.empty()) {
        const Expr* e = stack_.back();
        stack_.pop_back();
        // Down the first operand at once, the others kept for later but a
        // literal (NAME or !NAME, most operands of a long equation), read
        // where it is.
        while (!e->args.empty()) {
            for (size_t k = e->args.size(); k-- > 1;) {
                const Expr* a = &e->args[k];
                if (a->op == Expr::Op::Not && a->args[0].op == Expr::Op::Name) a = &a->args[0];
                if (a->op != Expr::Op::Name)
                    stack_.push_back(a);
                else if (may_be(a->name) && read(a->name) && all_found())
                    return;
            }
            e = &e->args[0];
        }
        if (e->op == Expr::Op::Name && may_be(e->name) && read(e->name) && all_found()) return;
    }
}

bool NameFinder::read(std::string_view spelling) {
    const size_t* known = spellings_.find(spelling);
    if (!known) {
        const auto it = index_.find(upper(spelling));
        known = &spellings_.insert(spelling, it == index_.end() ? kNone : it->second);
    }
    if (*known == kNone || found_[*known]) return false;
    found_[*known] = true;
    marked_.push_back(*known);
    return true;
}

bool NameFinder::found(const std::string& name) const {
    const auto it = index_.find(name);
    return it != index_.end() && found_[it->second];
}

void NameFinder::clear() {
    for (const size_t i : marked_) found_[i] = false;
    marked_.clear();
}

void warn_loops(const Design& design, Scope& scope) {
    // The = equations, one a name (a second one is the fitter's error).
    std::vector<const Equation*> eqs;
    std::map<std::string, size_t> by_name;
    for (const Equation& e : design.equations)
        if (e.kind == EqKind::Comb && by_name.emplace(upper(e.name), eqs.size()).second) eqs.push_back(&e);
    // Each equation's edges to the equations it reads, in the order of their
    // names (by_name's): the finder's indices follow that order.
    std::vector<std::string> names;
    std::vector<size_t> eq_of;
    for (const auto& [name, i] : by_name) {
        names.push_back(name);
        eq_of.push_back(i);
    }
    NameFinder finder(names);
    std::vector<std::vector<size_t>> next(eqs.size());
    for (size_t i = 0; i < eqs.size(); ++i) {
        finder.clear();
        finder.add(eqs[i]->expr);
        std::vector<size_t> read = finder.marked();
        std::sort(read.begin(), read.end());
        for (const size_t r : read) next[i].push_back(eq_of[r]);
    }
    for (const std::vector<size_t>& part : components(next)) {
        const size_t start = *std::min_element(part.begin(), part.end());
        const std::set<size_t> members(part.begin(), part.end());
        const std::vector<size_t> path = cycle(start, next, members);
        if (path.empty()) continue;  // one equation that does not read itself
        std::string text;
        for (size_t v : path) text += (text.empty() ? "" : " -> ") + eqs[v]->name;
        scope.warning(eqs[start]->line, eqs[start]->column, "combinational loop: " + text);
    }
}

}  // namespace kesl
