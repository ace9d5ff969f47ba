// Evaluating argument tokens.
#include "macro/evaluate.h"

#include <cstring>

#include "core/editor.h"
#include "core/report.h"
#include "display/message.h"
#include "macro/functions.h"
#include "macro/tokens.h"
#include "macro/values.h"
#include "macro/variables.h"
#include "text/buffer.h"

// Evaluates the text after a token's sign and writes the value over the
// token; an empty text when it gives none. A nested "@" or "#" writes over
// its own copy, so the token buffer is never overrun. False when the value
// is too long for the token and had to be cut.
static bool eval_rest_over(char* token) {
    char rest[NSTRING];
    copy_cut(rest, sizeof rest, token + 1);
    const char* v = eval_token(rest);
    if (!v) v = "";
    bool fits = std::strlen(v) < NSTRING;
    copy_cut(token, NSTRING, v);
    return fits;
}

static const char* prompt_value(char* token) {
    eval_rest_over(token);
    char* out = ed->macro.token_value;
    out[0] = 0;
    // the prompt is shown even while messages are switched off
    int saved = ed->set.discmd;
    ed->set.discmd = TRUE;
    msg_write("%s", token);
    ed->set.discmd = saved;
    int s = edit_reply(out, NSTRING, CTRL | 'M');
    if (s == ABORTED) return nullptr;
    return out;
}

// The window whose dot stands for bp's reading position: the current
// window when it shows bp, else any window showing it. Windows hold the
// live dot of a shown buffer; its saved dot is only kept up to date while
// no window shows it.
static Window* window_showing(Buffer* bp) {
    if (ed->cur_window && ed->cur_window->buffer == bp) return ed->cur_window;
    if (bp->window_count <= 0) return nullptr;
    for (Screen* sp = ed->screen_list; sp; sp = sp->scr_next)
        for (Window* wp = sp->first_window; wp; wp = wp->win_next)
            if (wp->buffer == bp) return wp;
    return nullptr;
}

static const char* buffer_line_value(char* token) {
    // a cut name would be another buffer's name: too long is unknown
    if (!eval_rest_over(token)) return nullptr;
    Buffer* bp = buffer_find(token, false, 0);
    if (!bp) return nullptr;
    Window* wp = window_showing(bp);
    if (wp) {
        bp->saved.dot_line = wp->dot_line;
        bp->saved.dot_off = wp->dot_off;
    }
    TextLine* lp = bp->saved.dot_line;
    if (!lp || lp == bp->header) return "<END>";
    int off = bp->saved.dot_off;
    if (off < 0) off = 0;
    if (off > lp->used_len) off = lp->used_len;
    int len = lp->used_len - off;
    if (len > NSTRING - 1) len = NSTRING - 1;
    char* out = ed->macro.token_value;
    std::memcpy(out, lp->text() + off, len);
    out[len] = 0;
    bp->saved.dot_line = lp->succ();
    bp->saved.dot_off = 0;
    if (wp) {
        wp->dot_line = bp->saved.dot_line;
        wp->dot_off = 0;
        wp->win_flags |= W_MOVED;
    }
    return out;
}

const char* eval_token(char* token) {
    switch (token_kind(token)) {
    case TOK_EMPTY: return "";
    case TOK_PROMPT: return prompt_value(token);
    case TOK_BUFFER: return buffer_line_value(token);
    case TOK_USER_VAR: return user_value(token + 1);
    case TOK_ENV_VAR: return env_value(token + 1);
    case TOK_FUNCTION: return eval_function(token + 1);
    case TOK_DIRECTIVE:
    case TOK_LABEL: return nullptr;
    case TOK_QUOTED: return token + 1;
    default: return token;
    }
}

int take_evaluated_token(char* dest) {
    MacroState& m = ed->macro;
    bool saved = m.executing_line;
    m.executing_line = true;
    next_token(dest, NSTRING);
    const char* v = eval_token(dest);
    m.executing_line = saved;
    if (!v) return FALSE;
    copy_cut(dest, NSTRING, v);
    return TRUE;
}
