// The expressions that fill matrices: a parser into a stack program and its
// evaluation at a cell.
#include "trq_internal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Compiles a text expression into a postfix program and runs that program for one cell. The parser
// has one method per precedence level, from "||" down to unary signs and operands, and each emits
// its operator after its operands. While emitting, it tracks how high the value stack will grow,
// and expr_run sizes its stack from that figure. A compiled Expr is only read while running, so
// one program can serve many cells. Failed compiles leave an empty program, which evaluates to 0.
constexpr size_t kMaxText = 4096;
// Bounds the parser's recursion. expr and unary each count one level, so a pair of parentheses
// costs two: a number inside 31 pairs reaches 64 and passes, while 32 pairs are refused.
constexpr int kMaxDepth = 64;

// The first three push one value, NEG and NOT replace the top, and the rest turn two values into
// one. emit and expr_run both depend on this grouping, so a new code must be placed in both.
enum Code {
    PUSH,
    CELL,
    DIM,
    NEG,
    NOT,
    MUL,
    DIV,
    MOD,
    ADD,
    SUB,
    LT,
    LE,
    GT,
    GE,
    EQ,
    NE,
    AND,
    OR
};

// bad is never cleared once set; the loops stop on it and expr_compile then discards the program.
// stack mirrors the number of values expr_run will hold at the same point.
struct Parser {
    const char *p;
    trq::Expr &out;
    size_t stack = 0;
    int depth = 0;
    bool bad = false;

    void skip()
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            p++;
    }
    bool eat(const char *tok)
    {
        skip();
        const size_t n = std::strlen(tok);
        // A plain prefix match without a word boundary. On failure only blanks have been passed,
        // so another token can be tried.
        if (std::strncmp(p, tok, n) != 0)
            return false;
        p += n;
        return true;
    }
    void emit(int code, double v = 0)
    {
        out.ops.push_back({code, v});
        // For "1+2*3" the three pushes raise the peak to 3, then MUL and ADD bring the stack back
        // to 1.
        if (code == PUSH || code == CELL || code == DIM) {
            if (++stack > out.depth)
                out.depth = stack;
        } else if (code != NEG && code != NOT)
            stack--;
    }

    bool number(double &v)
    {
        skip();
        const char *s = p;
        while (*p >= '0' && *p <= '9')
            p++;
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9')
                p++;
        }
        // Without a digit the cursor goes back, so a lone "." is no number, while ".5" and "5."
        // are.
        if (p == s || (p == s + 1 && *s == '.'))
            return p = s, false;
        if (*p == 'e' || *p == 'E') {
            const char *e = p + 1;
            if (*e == '+' || *e == '-')
                e++;
            // The exponent is taken only if a digit follows. In "2e" the number ends before the
            // "e", which is then left over and fails the compile.
            if (*e >= '0' && *e <= '9') {
                while (*e >= '0' && *e <= '9')
                    e++;
                p = e;
            }
        }
        auto r = std::from_chars(s, p, v);
        if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
            return false;
        // from_chars leaves v unchanged when out of range, so 1e999 is explicitly made 0.
        if (r.ec == std::errc::result_out_of_range)
            v = 0;
        return true;
    }

    void primary()
    {
        double v = 0;
        if (eat("(")) {
            expr();
            if (!eat(")"))
                bad = true;
        } else if (eat("cell")) {
            index(CELL);
        } else if (eat("dim")) {
            index(DIM);
        } else if (number(v)) {
            emit(PUSH, v);
        } else
            bad = true;
    }
    void index(int code)
    {
        double v = 0;
        // The index must be a literal whole number from 0 to 31; "cell[1+1]" is refused. This
        // keeps the later cast to int exact and never negative.
        if (!eat("[") || !number(v) || v != std::floor(v) || v < 0 || v >= 32 || !eat("]")) {
            bad = true;
            return;
        }
        emit(code, v);
    }
    void unary()
    {
        if (bad)
            return;
        if (++depth > kMaxDepth) {
            bad = true;
            return;
        }
        if (eat("-")) {
            // Recursing here makes signs bind tighter than any binary operator, so "-2*3" negates
            // 2 first.
            unary();
            emit(NEG);
        } else if (eat("!")) {
            unary();
            emit(NOT);
        } else if (eat("+"))
            unary();
        else
            primary();
        depth--;
    }
    template <typename Next> void binary(Next next, const char *const *toks, const int *codes, int n)
    {
        next();
        while (!bad) {
            int hit = -1;
            skip();
            for (int i = 0; i < n && hit < 0; i++) {
                const size_t len = std::strlen(toks[i]);
                // longer tokens come first: "<" must not take the half of "<="
                if (std::strncmp(p, toks[i], len) == 0)
                    hit = i;
            }
            if (hit < 0)
                return;
            p += std::strlen(toks[hit]);
            next();
            // Emitting right after each right operand makes operators group to the left: "8-3-2"
            // becomes 8 3 SUB 2 SUB and gives 3.
            emit(codes[hit]);
        }
    }
    void mul()
    {
        static const char *const t[] = {"*", "/", "%"};
        static const int c[] = {MUL, DIV, MOD};
        binary([this] { unary(); }, t, c, 3);
    }
    void add()
    {
        static const char *const t[] = {"+", "-"};
        static const int c[] = {ADD, SUB};
        binary([this] { mul(); }, t, c, 2);
    }
    void rel()
    {
        static const char *const t[] = {"<=", ">=", "<", ">"};
        static const int c[] = {LE, GE, LT, GT};
        binary([this] { add(); }, t, c, 4);
    }
    void eq()
    {
        static const char *const t[] = {"==", "!="};
        static const int c[] = {EQ, NE};
        binary([this] { rel(); }, t, c, 2);
    }
    void land()
    {
        static const char *const t[] = {"&&"};
        static const int c[] = {AND};
        binary([this] { eq(); }, t, c, 1);
    }
    void expr()
    {
        if (++depth > kMaxDepth) {
            bad = true;
            return;
        }
        static const char *const t[] = {"||"};
        static const int c[] = {OR};
        binary([this] { land(); }, t, c, 1);
        depth--;
    }
};

} // namespace

namespace trq {

bool expr_compile(const char *text, Expr &out)
{
    out = Expr{};
    if (!text || std::strlen(text) > kMaxText)
        return false;
    Parser ps{text, out};
    ps.expr();
    ps.skip();
    // Text left over, as in "1 2", fails here although the part before it parsed.
    if (ps.bad || *ps.p != '\0' || ps.stack != 1) {
        out = Expr{};
        return false;
    }
    return true;
}

double expr_run(const Expr &e, const kiv_int32 *cell, const kiv_int32 *dim, kiv_int32 count)
{
    double small[32];
    std::vector<double> big;
    double *st = small;
    // Most of the cost of a heap block is avoided for programs that need at most 32 values.
    if (e.depth > 32) {
        big.resize(e.depth);
        st = big.data();
    }
    size_t n = 0;
    for (const Expr::Op &op : e.ops) {
        const int idx = int(op.value);
        switch (op.code) {
        case PUSH:
            st[n++] = op.value;
            continue;
        case CELL:
            // An index at or beyond count, or a null array, reads as position 0, and for dim below
            // as size 1. With count 2, cell[3] is 0 and dim[3] is 1.
            st[n++] = cell && idx < count ? cell[idx] : 0;
            continue;
        case DIM:
            st[n++] = dim && idx < count ? dim[idx] : 1;
            continue;
        case NEG:
            st[n - 1] = -st[n - 1];
            continue;
        case NOT:
            st[n - 1] = st[n - 1] == 0 ? 1 : 0;
            continue;
        default:
            break;
        }
        // The right operand is on top, so for "8-3" b is 3 and a is 8. Both sides of AND and OR
        // have already been computed; there is no short circuit.
        const double b = st[--n], a = st[n - 1];
        double r = 0;
        switch (op.code) {
        case MUL: r = a * b; break;
        // A zero divisor gives 0 here and in MOD, not infinity or NaN. fmod keeps the sign of the
        // left side: -7 % 3 is -1.
        case DIV: r = b == 0 ? 0 : a / b; break;
        case MOD: r = b == 0 ? 0 : std::fmod(a, b); break;
        case ADD: r = a + b; break;
        case SUB: r = a - b; break;
        case LT: r = a < b; break;
        case LE: r = a <= b; break;
        case GT: r = a > b; break;
        case GE: r = a >= b; break;
        case EQ: r = a == b; break;
        case NE: r = a != b; break;
        case AND: r = a != 0 && b != 0; break;
        default: r = a != 0 || b != 0; break;
        }
        st[n - 1] = r;
    }
    return n == 1 ? st[0] : 0;
}

} // namespace trq

extern "C" {

TRQ_EXPORT trq_err trq_expr_eval(const char *text, const kiv_int32 *cell, const kiv_int32 *dim, kiv_int32 count,
                                 double *out)
{
    trq::Expr e;
    // On failure *out keeps its old value. The text is compiled anew at each call.
    if (!out || !trq::expr_compile(text, e))
        return TRQ_ERR_GENERIC;
    *out = trq::expr_run(e, cell, dim, count);
    return 0;
}

} // extern "C"
