// The file cipher: the transformation itself, keys, and enciphered files
// read and written through the file layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/commands.h"
#include "files/cipher.h"
#include "files/fileio.h"
#include "macro/cmdline.h"
#include "support/harness.h"
#include "support/tempdir.h"
#include "files/bufswitch.h"
#include "text/buffer.h"
#include "text/line.h"

namespace {

// Checks the cipher at two levels: scramble runs the bare transformation over a string, while the
// CipherTest cases send buffers in CRYPT mode through file_write, file_read_into and file_insert.
// The transformation keeps a running state between calls, so cipher_reset has to come before each
// independent stream. A buffer needs both the CRYPT mode and a stored key; without the key the
// file functions ask for one. Replies to such prompts are queued on the scripted terminal before
// the call that reads them.
std::string scramble(const std::string& in, uint32_t start = 0) {
    std::string s = in;
    cipher_reset(start);
    cipher_apply(reinterpret_cast<unsigned char*>(s.data()), (int)s.size());
    return s;
}

std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += (char)i;
    return s;
}

class CipherTest : public ::testing::Test {
protected:
    Buffer* cur() { return t.editor().cur_buffer; }
    // The current buffer in CRYPT mode with key, holding lines.
    void crypt_buffer(const std::string& key, const std::string& text) {
        t.set_text(text);
        cur()->modes |= CRYPT;
        cipher_store_key(cur(), key.c_str());
    }
    TestEditor t;
    TempDir d;
};

TEST_F(CipherTest, TransformIsItsOwnInverseAndLeavesOtherBytes) {
    // This gives 256 + 256 + 5000 = 5512 bytes: each byte value twice, then a long run of one
    // letter.
    std::string plain = all_bytes() + all_bytes() + std::string(5000, 'x');
    std::string once = scramble(plain);
    ASSERT_EQ(once.size(), plain.size());
    EXPECT_NE(once, plain);
    for (size_t i = 0; i < plain.size(); ++i) {
        unsigned char c = (unsigned char)plain[i];
        // Bytes 32 to 126 are mapped among themselves and the others stay put. A line feed (10)
        // therefore survives, and enciphering can never create a new one, so the line structure
        // holds.
        if (c < 32 || c > 126)
            EXPECT_EQ(once[i], plain[i]) << i;
        else
            EXPECT_TRUE(once[i] >= 32 && once[i] <= 126) << i;
    }
    EXPECT_EQ(scramble(once), plain);
    // the state runs on: two calls are one stream
    std::string a = plain.substr(0, 300), b = plain.substr(300);
    // One reset serves both calls. A second reset before b would restart the state at byte 300,
    // and the joined result would differ from once.
    cipher_reset(0);
    cipher_apply(reinterpret_cast<unsigned char*>(a.data()), (int)a.size());
    cipher_apply(reinterpret_cast<unsigned char*>(b.data()), (int)b.size());
    EXPECT_EQ(a + b, once);
    // the state is unsigned 32-bit throughout: a start near the top wraps
    // without overflow and still inverts
    EXPECT_EQ(scramble(scramble(plain, 0xFFFFFFFFu), 0xFFFFFFFFu), plain);
}

TEST_F(CipherTest, FixedConstantsGiveFixedOutput) {
    // files written once must stay readable: these bytes never change
    EXPECT_EQ(scramble("Hello, world"), scramble("Hello, world"));
    std::string golden = scramble("The quick brown fox");
    // The comparison above only shows that one build agrees with itself. This literal is what
    // fails when a constant in the cipher changes, which would make existing enciphered files
    // unreadable.
    EXPECT_EQ(golden, "KW]L])47wwvLPn;XV'!");
}

TEST_F(CipherTest, EncipheredFileRoundTripsByteForByte) {
    std::string line1 = std::string("nul\0in the middle", 18);
    std::string line2 = "\xff\xfe high \x01\x7f\t tab";
    std::string text = line1 + "\n" + line2 + "\n" + std::string(300000, 'q') + "\n\n";
    crypt_buffer("sesame", text);
    ASSERT_EQ(file_write(d.file("f").c_str(), "w"), TRUE);
    std::string disk = d.get("f");
    // The cipher replaces byte for byte and adds no header, so the size on disk equals the size of
    // the text.
    ASSERT_EQ(disk.size(), text.size());
    EXPECT_NE(disk, text);
    // line ends and bytes outside the alphabet are the same on the disk
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c > 126) {
            EXPECT_EQ(disk[i], text[i]) << i;
        }
    }
    // Other text replaces the original first, so a match after the read can only come from the
    // disk.
    t.set_text("other\n");
    ASSERT_EQ(file_read_into(cur(), d.file("f").c_str(), true), TRUE);
    EXPECT_EQ(t.text_of(cur()), text);
    // inserting deciphers too
    t.set_text("top\n");
    ASSERT_EQ(file_insert(d.file("f").c_str()), TRUE);
    EXPECT_EQ(t.text_of(cur()), text + "top\n");
}

TEST_F(CipherTest, WrongKeyGarblesWithoutTouchingTheFile) {
    crypt_buffer("right", "first line\nsecond\n");
    ASSERT_EQ(file_write(d.file("f").c_str(), "w"), TRUE);
    std::string disk = d.get("f");
    crypt_buffer("wrong", "");
    // The read succeeds even with the wrong key: nothing reports the mismatch, and the only sign
    // is the garbled text.
    ASSERT_EQ(file_read_into(cur(), d.file("f").c_str(), true), TRUE);
    EXPECT_NE(t.text_of(cur()), "first line\nsecond\n");
    EXPECT_EQ(d.get("f"), disk);
}

TEST_F(CipherTest, KeyPromptDoesNotEchoAndStoresTheKey) {
    t.editor().set.disinp = TRUE;
    t.term().add_text("sesame\rsesame\r");
    ASSERT_EQ(cmd(set_encryption_key, FALSE, 1), TRUE);
    EXPECT_EQ(t.term().row_text(23).find("sesame"), std::string::npos);
    EXPECT_EQ(t.message(), " ");
    EXPECT_TRUE(t.editor().set.disinp);
    Buffer probe{};
    cipher_store_key(&probe, "sesame");
    EXPECT_STREQ(cur()->crypt_key, probe.crypt_key);
    EXPECT_STRNE(cur()->crypt_key, "sesame");   // not kept as typed
}

TEST_F(CipherTest, EmptyOrAbortedKeyChangesNothing) {
    crypt_buffer("kept", "x\n");
    // A copy is taken because crypt_key is a field of the buffer and a new key would overwrite it
    // in place.
    std::string before = cur()->crypt_key;
    t.term().add_text("\r");
    EXPECT_EQ(cmd(set_encryption_key, FALSE, 1), FALSE);
    EXPECT_EQ(cur()->crypt_key, before);
    // An empty reply gives FALSE and the abort key gives ABORTED; the stored key survives both.
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(cmd(set_encryption_key, FALSE, 1), ABORTED);
    EXPECT_EQ(cur()->crypt_key, before);
}

TEST_F(CipherTest, KeysOfOneAndOfFullLength) {
    for (std::string key : {std::string("k"), std::string(CIPHER_KEY_MAX, 'K')}) {
        t.term().add_text(key + "\r" + key + "\r");
        ASSERT_EQ(cmd(set_encryption_key, FALSE, 1), TRUE);
        EXPECT_EQ(std::strlen(cur()->crypt_key), key.size());
        cur()->modes |= CRYPT;
        t.set_text("text under " + std::to_string(key.size()) + "\n");
        ASSERT_EQ(file_write(d.file("f").c_str(), "w"), TRUE);
        t.set_text("");
        ASSERT_EQ(file_read_into(cur(), d.file("f").c_str(), true), TRUE);
        EXPECT_EQ(t.text_of(cur()), "text under " + std::to_string(key.size()) + "\n");
        cur()->modes &= ~CRYPT;
    }
    // a longer key keeps the field's terminator
    Buffer probe{};
    std::string long_key(500, 'z');
    cipher_store_key(&probe, long_key.c_str());
    EXPECT_EQ(strnlen(probe.crypt_key, sizeof probe.crypt_key), (size_t)NKEYLEN - 1);
}

TEST_F(CipherTest, MissingKeyIsAskedForAndAbortLeavesAllAsItWas) {
    d.put("f", "on disk\n");
    t.set_text("keep\n");
    cur()->modes |= CRYPT;
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(file_read_into(cur(), d.file("f").c_str(), true), ABORTED);
    EXPECT_EQ(t.text_of(cur()), "keep\n");
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(file_write(d.file("g").c_str(), "w"), ABORTED);
    EXPECT_FALSE(d.exists("g"));
    t.term().add_key(CTRL | 'G');
    EXPECT_EQ(file_insert(d.file("f").c_str()), ABORTED);
    EXPECT_EQ(t.text_of(cur()), "keep\n");
    // a key given at the prompt is kept for the next operation
    t.term().add_text("typed\rtyped\r");
    ASSERT_EQ(file_write(d.file("g").c_str(), "w"), TRUE);
    cur()->buf_flags &= ~B_CHANGED;
    ASSERT_EQ(file_read_into(cur(), d.file("g").c_str(), true), TRUE);
    EXPECT_EQ(t.text_of(cur()), "keep\n");
}

// A key that will encipher a file is typed twice, and two that differ are
// refused; a key to read an existing file, the key already held and a key
// from a command line are taken at once.
TEST_F(CipherTest, ANewKeyIsTypedTwice) {
    t.set_text("secret\n");
    cur()->modes |= CRYPT;
    t.term().add_text("sesame\rsesane\r");
    EXPECT_EQ(cmd(set_encryption_key, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "%The two keys differ: no key set");
    EXPECT_EQ(cur()->crypt_key[0], 0);
    // no key yet: a write asks for one, twice
    t.term().add_text("sesame\rsesane\r");
    EXPECT_EQ(file_write(d.file("f").c_str(), "w"), FALSE);
    EXPECT_FALSE(d.exists("f"));
    t.term().add_text("sesame\rsesame\r");
    ASSERT_EQ(file_write(d.file("f").c_str(), "w"), TRUE);
    EXPECT_EQ(t.term().keys_left(), 0u);
    // the key held already: once
    t.term().add_text("sesame\r");
    EXPECT_EQ(cmd(set_encryption_key, FALSE, 1), TRUE);
    EXPECT_EQ(t.term().keys_left(), 0u);
    // reading the enciphered file: once
    cur()->crypt_key[0] = 0;
    cur()->buf_flags &= ~B_CHANGED;
    t.term().add_text("sesame\r");
    ASSERT_EQ(file_read_into(cur(), d.file("f").c_str(), true), TRUE);
    EXPECT_EQ(t.text_of(cur()), "secret\n");
    EXPECT_EQ(t.term().keys_left(), 0u);
    // a command line gives it once
    EXPECT_EQ(run_command_line("set-encryption-key other"), TRUE);
    Buffer probe{};
    cipher_store_key(&probe, "other");
    EXPECT_STREQ(cur()->crypt_key, probe.crypt_key);
}

TEST_F(CipherTest, FileNeverReadForWantOfAKeyIsNotSavedOverUnasked) {
    // as the command line leaves "-k FILE": named, CRYPT, no key, not read
    crypt_buffer("k", "secret text\n");
    ASSERT_EQ(file_write(d.file("f").c_str(), "w"), TRUE);
    std::string on_disk = d.get("f");
    Buffer* bp = buffer_find("f", true, 0);
    ASSERT_NE(bp, nullptr);
    std::strcpy(bp->file_name, d.file("f").c_str());
    // Marks the buffer as not yet read, which makes buffer_switch try to load the file and ask for
    // the key.
    bp->is_active = 0;
    bp->modes |= CRYPT;
    t.term().add_key(CTRL | 'G');   // no key given
    // The switch itself succeeds although the key prompt was aborted; the buffer is simply left
    // empty.
    ASSERT_EQ(buffer_switch(bp), TRUE);
    EXPECT_EQ(t.text_of(bp), "");
    // what is typed then is not written over the file without a question
    t.set_text("typed\n");
    cur()->buf_flags |= B_CHANGED;
    // "k" and Return answer the key prompt, then "n" declines the question about saving over the
    // file.
    t.term().add_text("k\rn");
    EXPECT_EQ(cmd(save_file, FALSE, 1), FALSE);
    EXPECT_EQ(d.get("f"), on_disk);
}

TEST_F(CipherTest, AppendToAnEncipheredFileIsRefused) {
    crypt_buffer("k", "tail\n");
    d.put("f", "head\n");
    t.term().add_text(d.file("f") + "\r");
    EXPECT_EQ(cmd(append_file, FALSE, 1), FALSE);
    EXPECT_EQ(t.message(), "%Cannot append a CRYPT buffer: write the whole file instead");
    EXPECT_EQ(d.get("f"), "head\n");
}

}  // namespace
