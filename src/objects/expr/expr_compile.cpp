// The expression compiler: text to tokens (pass 1), matching of groups and
// names (pass 2), and parsing into a prefix-order program (pass 3), with the
// token printer that shows where parsing failed.
//
// The text is capped at kMaxText characters on entry, so every recursion of
// passes 2 and 3, and of the evaluator over the program they make, is at most
// that deep. Names are kept as (offset, length) into the text until pass 2
// turns them into table symbols or function entries.
#include "objects/expr/expr_internal.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kivexpr {

namespace {

// Number of nodes the token list grows by each time it is full, so the first push allocates room
// for 200 and push 201 resizes to 400.
constexpr size_t kTokenGrowth = 200;
// Longest run of characters accepted as one number. It also sizes the digit buffer in read_number,
// so the length check there and this constant must stay in step.
constexpr size_t kMaxNumber = 1055;

bool is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool is_hex_letter(char ch)
{
    return (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// Digits count as name characters, but an unquoted name cannot start with one, because tokenize
// tries a number first. Inside quotes a leading digit is fine, so "12ab" is a symbol.
bool is_name_char(char ch)
{
    return ch == '#' || is_digit(ch) || (ch >= 'A' && ch <= 'Z') || ch == '_' || (ch >= 'a' && ch <= 'z');
}

// Packs a position into the one index field a node has: offset in the high 32 bits, length in the
// low 32. Offset 4 and length 3 give 0x400000003. Compiler::name and print_tokens unpack it the
// same way, so all three must change together.
int64_t name_ref(size_t offset, size_t length)
{
    return int64_t((uint64_t(offset) << 32) | uint64_t(length));
}

// A growable token list (the compiler's own; freed with the compilation).
class TokenList {
public:
    TokenList() = default;
    TokenList(const TokenList &) = delete;
    TokenList &operator=(const TokenList &) = delete;
    ~TokenList()
    {
        if (m_nodes)
            sysmem_freeptr(m_nodes);
    }
    // Appends a copy, or returns false when memory runs out. Growing may move the block, so a
    // reference or pointer from operator[] or data() must not be kept across a push. Passes 2 and
    // 3 hold such references freely because only pass 1 pushes.
    bool push(const Node &n)
    {
        if (m_count == m_capacity) {
            size_t want = m_capacity + kTokenGrowth;
            void *p = m_nodes ? sysmem_resizeptr(m_nodes, kiv_atom_long(want * sizeof(Node)))
                              : sysmem_newptr(kiv_atom_long(want * sizeof(Node)));
            if (!p)
                return false;
            m_nodes = static_cast<Node *>(p);
            m_capacity = want;
        }
        m_nodes[m_count++] = n;
        return true;
    }
    Node &operator[](size_t i) { return m_nodes[i]; }
    Node *data() { return m_nodes; }
    size_t size() const { return m_count; }

private:
    Node *m_nodes = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// The state the three passes share. The text must outlive the compilation's use of name tokens,
// since these hold only offsets into it. The destructor of toks frees the tokens, but out is a
// plain pointer that compile either hands to the Expr or frees.
struct Compiler {
    Expr *x;
    const char *text;
    TokenList toks;
    Node *out = nullptr;
    size_t outcount = 0;
    size_t outcapacity = 0;

    std::string name(const Node &n) const
    {
        const uint64_t ref = uint64_t(n.v.index);
        return std::string(text + (ref >> 32), size_t(ref & 0xFFFFFFFFu));
    }
};

// ---- pass 1 ----

// A number at p (a digit or '.'); p moves past it. False after the error.
bool read_number(Compiler &c, const char *&p, Node &node)
{
    const char *start = p;
    const char *q = p;
    const bool hex = q[0] == '0' && (q[1] == 'x' || q[1] == 'X');
    if (hex)
        q += 2;
    uint64_t value = 0;
    bool point = false;
    for (;; q++) {
        const char ch = *q;
        if (is_digit(ch)) {
            // Unsigned arithmetic lets a literal that is too long wrap modulo 2^64 instead of
            // overflowing. The later cast to signed turns 0xFFFFFFFFFFFFFFFF into -1.
            value = value * (hex ? 16 : 10) + uint64_t(ch - '0');
        } else if (hex && is_hex_letter(ch)) {
            // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. 0x1F
            // becomes 1 * 16 + 15 = 31.
            value = value * 16 + uint64_t((ch | 0x20) - 'a' + 10);
        } else if (ch == '.' && !hex && !point) {
            // Only the first point of a decimal number lands here. A second one, or any point in a
            // hex number, falls to the error branch below, as do the letters a to f after decimal
            // digits: 1.2.3, 0x1.5 and 1e5 are all syntax errors.
            point = true;
        } else if (ch == '.' || is_hex_letter(ch)) {
            object_error(c.x, "expr: syntax error %s", start);
            return false;
        } else {
            break;
        }
        // Stops at the length limit, so at most kMaxNumber characters reach the copy below and its
        // terminator still fits in the buffer.
        if (size_t(q - start) >= kMaxNumber) {
            object_error(c.x, "expr: syntax error %s", start);
            return false;
        }
    }
    // The integer gathered in the loop is ignored for a number with a point. The digits are copied
    // out first so that the conversion sees this token alone and not the text after it.
    if (point) {
        char digits[kMaxNumber + 1];
        const size_t n = size_t(q - start);
        std::memcpy(digits, start, n);
        digits[n] = 0;
        node.type = kFloat;
        node.v.f = kiv_strtod_c(digits, nullptr);
    } else {
        node.type = kInt;
        node.v.l = int64_t(value);
    }
    p = q;
    return true;
}

// "$i", "$f", "$s" or "$~" and a slot number at p (the '$'); declares the slot.
bool read_variable(Compiler &c, const char *&p, Node &node)
{
    const char *start = p;
    int32_t type;
    switch (p[1]) {
    case 'i': case 'I': type = kIVar; break;
    case 'f': case 'F': type = kFVar; break;
    case 's': case 'S': type = kSVar; break;
    case '~': type = kSigVar; break;
    default:
        object_error(c.x, "syntax error %s", start);
        return false;
    }
    const char *q = p + 2;
    Node number{};
    number.type = kInt;
    // Zero stands for a missing slot number, so a bare "$i" fails the range check below instead of
    // picking a slot.
    number.v.l = 0;
    // A point is let through to read_number on purpose: it makes the number a float, which the
    // next check rejects. "$i1.5" is thus reported as a whole and not split into "$i1" and ".5".
    if (is_digit(*q) || *q == '.') {
        if (!read_number(c, q, number))
            return false;
    }
    if (number.type == kFloat) {
        object_error(c.x, "syntax error %s", start);
        return false;
    }
    // Slot numbers are 1-based in the text and 0-based in the node and the slots array, so "$i1"
    // uses slots[0]. The lower bound also catches a huge literal that wrapped to a negative value.
    if (number.v.l < 1 || number.v.l > kSlots) {
        object_error(c.x, "inlet out of range: %s", start);
        return false;
    }
    Slot &slot = c.x->slots[number.v.l - 1];
    // One slot has one type through the whole expression: "$i1 + $i1" passes, "$i1 + $f1" fails.
    // The type is recorded as soon as the token is read, so it stays in the Expr even if a later
    // pass fails.
    if (slot.type != kSlotNone && slot.type != type) {
        object_error(c.x, "inlets can only have one type: %s", start);
        return false;
    }
    slot.type = type;
    node.type = type;
    node.v.slot = number.v.l - 1;
    p = q;
    return true;
}

// A quoted symbol or "$sN" at p (the opening quote).
bool read_quoted(Compiler &c, const char *&p, Node &node)
{
    const char *start = p;
    const char *q = p + 1;
    if (*q == '"' || *q == 0) {
        object_error(c.x, "empty symbol: %s", start);
        return false;
    }
    // Blanks are skipped only before the name. One after it reaches the closing quote check and
    // fails there.
    while (*q == ' ' || *q == '\t')
        q++;
    if (q[0] == '$' && (q[1] == 's' || q[1] == 'S')) {
        if (!read_variable(c, q, node))
            return false;
        // read_variable has already declared the slot as kSVar, so a quoted "$s1" and a bare $s1
        // can share a slot. Only the node's type changes, to mark a symbol value rather than a
        // table name.
        node.type = kSymVar;
    } else if (is_name_char(*q)) {
        const char *b = q;
        while (is_name_char(*q))
            q++;
        node.type = kSym;
        node.v.s = gensym(std::string(b, size_t(q - b)).c_str());
    } else {
        object_error(c.x, "bad symbol name: %s", start);
        return false;
    }
    if (*q != '"') {
        object_error(c.x, "missing '\"'");
        return false;
    }
    p = q + 1;
    return true;
}

// An operator at p, or 0 when p holds none; len gets its length.
int64_t operator_at(const char *p, int &len)
{
    len = 1;
    const char a = p[0], b = p[1];
    switch (a) {
    case '!': if (b == '=') { len = 2; return kOpNe; } return kOpLNot;
    case '%': return kOpMod;
    case '&': if (b == '&') { len = 2; return kOpLAnd; } return kOpBAnd;
    case '(': return kOpLParen;
    case ')': return kOpRParen;
    case '*': return kOpMul;
    case '+': return kOpAdd;
    case ',': return kOpComma;
    case '-': return kOpSub;
    case '/': return kOpDiv;
    case '<':
        if (b == '<') { len = 2; return kOpShl; }
        if (b == '=') { len = 2; return kOpLe; }
        return kOpLt;
    case '=': if (b == '=') { len = 2; return kOpEq; } return 0;
    case '>':
        if (b == '=') { len = 2; return kOpGe; }
        if (b == '>') { len = 2; return kOpShr; }
        return kOpGt;
    case '[': return kOpLBracket;
    case ']': return kOpRBracket;
    case '^': return kOpXor;
    case '|': if (b == '|') { len = 2; return kOpLOr; } return kOpBOr;
    case '~': return kOpBNot;
    default: return 0;
    }
}

// Turns the text into tokens closed by one kEnd, which the later passes and the printer rely on to
// stop and to look one token ahead. Each reader moves p past what it took and posts its own error.
// The minus sign is still kOpSub here, as telling a negation apart needs the token before it.
bool tokenize(Compiler &c)
{
    const char *p = c.text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        Node t{};
        if (!*p) {
            t.type = kEnd;
            if (!c.toks.push(t)) {
                object_error(c.x, "out of memory");
                return false;
            }
            return true;
        }
        int len = 0;
        bool ok = true;
        if (*p == ';') {
            object_error(c.x, "expr: ';' not implemented\n");
            // Tested before operator_at so that a lone '=' gets its own message, while "==" goes
            // on to become kOpEq.
            return false;
        } else if (*p == '=' && p[1] != '=') {
            object_error(c.x, " =");
            return false;
        } else if (int64_t op = operator_at(p, len)) {
            t.type = kOp;
            t.v.op = op;
            p += len;
        } else if (*p == '"') {
            ok = read_quoted(c, p, t);
        } else if (*p == '$') {
            ok = read_variable(c, p, t);
        } else if (is_digit(*p) || *p == '.') {
            ok = read_number(c, p, t);
        } else {
            const char *b = p;
            while (is_name_char(*p))
                p++;
            if (p == b) {
                object_error(c.x, "syntax error %s", b);
                return false;
            }
            t.type = kName;
            t.v.index = name_ref(size_t(b - c.text), size_t(p - b));
        }
        if (!ok)
            return false;
        if (!c.toks.push(t)) {
            object_error(c.x, "out of memory");
            return false;
        }
    }
}

// ---- pass 2 ----

// Matches the level from i up to its closer (the end for the top level):
// the closer's index, or -1 after the error.
long match(Compiler &c, size_t i, int64_t opener)
{
    bool operand_before = false;
    for (;;) {
        Node &t = c.toks[i];
        switch (t.type) {
        case kEnd:
            if (opener) {
                object_error(c.x, "open %s not matched", opener == kOpLParen ? "parenthesis" : "bracket");
                return -1;
            }
            return long(i);
        case kOp: {
            const int64_t op = t.v.op;
            if (op == kOpLParen || op == kOpLBracket) {
                long close = match(c, i + 1, op);
                if (close < 0)
                    return -1;
                t.type = op == kOpLParen ? kParen : kBracket;
                t.v.index = close;
                // Resumes after the closer. In "(1+2)*3" token 0 becomes kParen with index 4, and
                // the walk goes on at token 5, the '*'.
                i = size_t(close) + 1;
                operand_before = true;
                continue;
            }
            if (op == kOpRParen || op == kOpRBracket) {
                const int64_t want = opener == kOpLParen ? int64_t(kOpRParen) : opener == kOpLBracket ? int64_t(kOpRBracket) : 0;
                if (op != want) {
                    object_error(c.x, "parenthesis or brackets not matched");
                    return -1;
                }
                return long(i);
            }
            // A minus with no operand before it on this level is a negation: in "3*-2" it follows
            // '*' and becomes kOpNeg, in "3-2" it stays kOpSub. A closed group counts as an
            // operand, so "(1)-2" subtracts.
            if (op == kOpSub && !operand_before)
                t.v.op = kOpNeg;
            operand_before = false;
            i++;
            continue;
        }
        case kName: {
            // Looking ahead is within the list because a name is never the last token; kEnd
            // follows at the latest.
            const Node &next = c.toks[i + 1];
            const bool bracket = next.type == kOp && next.v.op == kOpLBracket;
            const bool paren = next.type == kOp && next.v.op == kOpLParen;
            const std::string name = c.name(t);
            // What follows a name decides its meaning: '[' makes it a table, '(' a function, and
            // anything else is an error. No kName is left after this pass succeeds, so the program
            // does not depend on the text.
            if (bracket) {
                t.type = kTable;
                t.v.s = gensym(name.c_str());
            } else if (paren) {
                const Func *f = find_function(name.data(), name.size());
                if (!f) {
                    object_error(c.x, "function %s not found", name.c_str());
                    return -1;
                }
                t.type = kFunc;
                t.v.fn = f;
            } else {
                object_error(c.x, "bad string \"%s\"", name.c_str());
                return -1;
            }
            operand_before = true;
            // Moves to the opener, not past it, so the next round matches the group itself.
            i++;
            continue;
        }
        case kTable:
        case kFunc:
        case kParen:
        case kBracket:
            object_error(c.x, "ex_match: unexpected type, %ld", long(t.type));
            return -1;
        case kInt:
        case kFloat:
        case kSym:
        case kSymVar:
        case kIVar:
        case kFVar:
        case kSVar:
        case kSigVar:
            operand_before = true;
            i++;
            continue;
        default:
            object_error(c.x, "ex_match: bad type\n");
            return -1;
        }
    }
}

// ---- pass 3 ----

struct Span {
    size_t begin, end; // token indices [begin, end)
    bool op;
};

// Posts the message and then the tokens from i to the end of the expression, which shows where
// parsing stopped. Returns false so that callers can return its result directly.
bool fail_at(Compiler &c, size_t i, const char *message)
{
    object_error(c.x, "%s", message);
    print_tokens(&c.toks[i], c.text);
    return false;
}

// Appends to the program. Its capacity is the token count, and parsing writes a token at most once
// while dropping groups and commas, so the check is a backstop.
bool emit(Compiler &c, const Node &n)
{
    if (c.outcount >= c.outcapacity) {
        object_error(c.x, "ex_parse: input is null, iptr = 0x%lx", long(c.outcount));
        return false;
    }
    c.out[c.outcount++] = n;
    return true;
}

// Parses the tokens [begin, end) of one level. args is null except directly inside a function's
// parentheses, where it points to the argument count; it decides whether commas and symbols are
// allowed.
bool parse(Compiler &c, size_t begin, size_t end, int *args);

// The inside of the group that opens at g, parsed into the output.
bool parse_group(Compiler &c, size_t g, int *args)
{
    return parse(c, g + 1, size_t(c.toks[g].v.index), args);
}

bool group_empty(Compiler &c, size_t g)
{
    return size_t(c.toks[g].v.index) == g + 1;
}

// Writes a single operand. Group tokens leave no trace in the program: prefix order already fixes
// the structure, so a table or function node is simply followed by what its group holds.
bool parse_operand(Compiler &c, const Span &s)
{
    const Node &t = c.toks[s.begin];
    switch (t.type) {
    case kTable:
    case kSVar:
        if (group_empty(c, s.begin + 1))
            return fail_at(c, s.begin, "empty \"[]\"");
        return emit(c, t) && parse_group(c, s.begin + 1, nullptr);
    case kFunc: {
        if (group_empty(c, s.begin + 1))
            return fail_at(c, s.begin, "missing argument");
        if (!emit(c, t))
            return false;
        // Starts at 1 because each comma adds one: three arguments have two commas. An empty group
        // was refused above, so a function cannot be called without arguments.
        int count = 1;
        if (!parse_group(c, s.begin + 1, &count))
            return false;
        if (count != t.v.fn->arity) {
            object_error(c.x, "function \"%s\" needs %ld arguments", t.v.fn->name, long(t.v.fn->arity));
            return false;
        }
        return true;
    }
    case kParen:
    case kBracket:
        if (group_empty(c, s.begin))
            return fail_at(c, s.begin, t.type == kParen ? "empty \"()\"" : "empty \"[]\"");
        // A null count makes a nested plain group forget the function around it, so a comma or
        // symbol inside the inner parentheses of f((a,b)) is an error.
        return parse_group(c, s.begin, nullptr);
    default:
        return emit(c, t);
    }
}

// Splits the level into spans, picks the operator that binds loosest, writes it, then parses the
// left and right sides the same way. The result is prefix order: "(1+2)*3" becomes * + 1 2 3.
bool parse(Compiler &c, size_t begin, size_t end, int *args)
{
    std::vector<Span> spans;
    long lowest = -1;
    for (size_t i = begin; i < end;) {
        const Node &t = c.toks[i];
        Span s{i, i + 1, false};
        switch (t.type) {
        case kParen:
        case kBracket:
            s.end = size_t(t.v.index) + 1;
            break;
        case kTable:
        case kSVar:
        case kFunc: {
            // The group must come right after the name. Pass 2 has ensured this for tables and
            // functions, but a "$s1" without a bracket is first caught here.
            const Node &g = c.toks[i + 1];
            if (t.type != kFunc && g.type != kBracket)
                return fail_at(c, i, "tables need left bracket");
            if (t.type == kFunc && g.type != kParen) {
                object_error(c.x, "ex_parse: no parenthesis\n");
                return false;
            }
            s.end = size_t(g.v.index) + 1;
            break;
        }
        case kSym:
        case kSymVar:
            if (!args)
                return fail_at(c, i, "symbols allowed for functions only");
            break;
        case kOp:
            s.op = true;
            if (t.v.op == kOpComma) {
                // A comma needs something on both sides, so f(,1) and f(1,) fail here. In f(1,,2)
                // the split at the second comma leaves "1 ," on the left, which fails in turn.
                if (!args || i == begin || i + 1 == end)
                    return fail_at(c, i, "illegal comma");
            } else if (i + 1 == end) {
                return fail_at(c, i, "missing operand");
            }
            // The <= takes the last operator among equals, which makes them group from the left:
            // 9-4-2 splits at the second minus and gives - - 9 4 2, that is (9-4)-2. With < it
            // would become 9-(4-2).
            if (lowest < 0 || op_precedence(t.v.op) <= op_precedence(c.toks[spans[size_t(lowest)].begin].v.op))
                lowest = long(spans.size());
            break;
        case kInt:
        case kFloat:
        case kIVar:
        case kFVar:
        case kSigVar:
            break;
        default:
            object_error(c.x, "ex_parse: type = 0x%lx\n", long(t.type));
            print_tokens(&c.toks[i], c.text);
            return false;
        }
        spans.push_back(s);
        i = s.end;
    }
    const size_t n = spans.size();
    if (n == 0)
        return fail_at(c, begin, "missing operand");
    if (n == 1)
        return parse_operand(c, spans[0]);
    // Several operands with no operator between them, such as "1 2".
    if (lowest < 0)
        return fail_at(c, begin, "missing operation");
    const Span &split = spans[size_t(lowest)];
    const Node &op = c.toks[split.begin];
    // An operator counts as unary when it shares the precedence of kOpNeg, so a binary operator
    // must not be given that same precedence.
    const bool unary = op_precedence(op.v.op) == op_precedence(kOpNeg);
    if (n == 2) {
        if (lowest != 0) {
            object_error(c.x, "ex_parse: unary operator should be first");
            return false;
        }
        if (!unary)
            return fail_at(c, split.begin, "not a uniary operator");
        return emit(c, op) && parse(c, spans[1].begin, spans[1].end, args);
    }
    if (lowest == 0)
        return fail_at(c, begin, "missing operand");
    // A unary operator right after an operand would make a program with a
    // dangling operand: two operands side by side.
    if (unary && !spans[size_t(lowest) - 1].op)
        return fail_at(c, begin, "missing operation");
    // A comma only raises the count and is not written; the arguments follow one another in the
    // program. args is not null here, since the scan above refused the comma otherwise.
    if (op.v.op == kOpComma)
        ++*args;
    else if (!emit(c, op))
        return false;
    // Left before right, after the operator: this order is the program's format.
    return parse(c, begin, split.begin, args) && parse(c, split.end, end, args);
}

} // namespace

// Returns 0 with x->program set to a kEnd-terminated block from sysmem that x then owns, or 1 with
// x->program null. An earlier program pointer is overwritten, not freed, so the caller must have
// released it. Slot types already in x are kept and take part in the type check.
int compile(Expr *x, const char *text)
{
    x->program = nullptr;
    char capped[kMaxText + 1];
    // Longer text is cut at kMaxText, and a null text is treated as empty. The local buffer is
    // enough, because only pass 1 and 2 tokens and error printing refer to it.
    std::snprintf(capped, sizeof capped, "%s", text ? text : "");
    Compiler c{x, capped, {}};
    if (!tokenize(c))
        return 1;
    if (c.toks.size() == 1) // nothing but the end: fails without a message
        return 1;
    if (match(c, 0, 0) < 0)
        return 1;
    c.outcapacity = c.toks.size();
    c.out = static_cast<Node *>(sysmem_newptrclear(kiv_atom_long(c.outcapacity * sizeof(Node))));
    if (!c.out) {
        object_error(x, "out of memory");
        return 1;
    }
    Node end{};
    end.type = kEnd;
    // The range leaves out the kEnd token, and the program gets its own end node only after the
    // whole expression has parsed.
    if (!parse(c, 0, c.toks.size() - 1, nullptr) || !emit(c, end)) {
        sysmem_freeptr(c.out);
        return 1;
    }
    x->program = c.out;
    return 0;
}

// ---- the token printer ----

namespace {

// Null for an unknown code lets the caller print the number instead. Subtraction and negation both
// show as "-".
const char *operator_text(int64_t op)
{
    switch (op) {
    case kOpSemi: return ";";
    case kOpComma: return ",";
    case kOpLOr: return "||";
    case kOpLAnd: return "&&";
    case kOpBOr: return "|";
    case kOpXor: return "^";
    case kOpBAnd: return "&";
    case kOpNe: return "!=";
    case kOpEq: return "==";
    case kOpGe: return ">=";
    case kOpGt: return ">";
    case kOpLe: return "<=";
    case kOpLt: return "<";
    case kOpShr: return ">>";
    case kOpShl: return "<<";
    case kOpSub: return "-";
    case kOpAdd: return "+";
    case kOpMod: return "%";
    case kOpDiv: return "/";
    case kOpMul: return "*";
    case kOpNeg: return "-";
    case kOpBNot: return "~";
    case kOpLNot: return "!";
    case kOpRBracket: return "]";
    case kOpLBracket: return "[";
    case kOpRParen: return ")";
    case kOpLParen: return "(";
    default: return nullptr;
    }
}

} // namespace

// Prints from n up to kEnd, so the nodes must be terminated by one. The text must be the buffer
// that name offsets were made from; it is read only for kName nodes. A matched group prints its
// opener here and its closer later, through the kOp node still in the list.
void print_tokens(const Node *n, const char *text)
{
    for (; n; n++) {
        switch (n->type) {
        case kEnd:
            post("%s", "");
            return;
        case kInt: post("%lld ", static_cast<long long>(n->v.l)); break;
        case kFloat: post("%f ", n->v.f); break;
        case kOp:
            if (const char *t = operator_text(n->v.op))
                post("%s", t);
            else
                post("ex_print: bad op 0x%lx", static_cast<unsigned long>(n->v.op));
            break;
        case kName: {
            const uint64_t ref = uint64_t(n->v.index);
            post("%.*s ", int(ref & 0xFFFFFFFFu), text + (ref >> 32));
            break;
        }
        case kFunc: post("%s ", n->v.fn->name); break;
        case kTable: post("%s \"%s\" ", n->v.s->name, n->v.s->name); break;
        case kSym: post("\"%s\" ", n->v.s->name); break;
        case kSymVar: post("\"$s%ld\" ", long(n->v.slot)); break;
        case kParen: post("("); break;
        case kBracket: post("["); break;
        case kIVar: post("$i%ld ", long(n->v.slot)); break;
        case kFVar: post("$f%ld ", long(n->v.slot)); break;
        case kSVar: post("$s%ld ", long(n->v.slot)); break;
        case kSigVar: post("$~%ld ", long(n->v.slot)); break;
        default: post("ex_print: bad type 0x%lx", static_cast<unsigned long>(n->type)); break;
        }
    }
}

} // namespace kivexpr
