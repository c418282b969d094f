// The value of one column as a driver hands it over and a record holds it,
// and the rows and parameters made of such values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

enum class TDbValueKind : uint8_t { Null, Integer, Float, Text, Blob };

// One column value as a driver hands it over. A server driver may deliver
// every value as text (the server's own text form); typed access is the
// field's business.
class TDbValue {
public:
    TDbValue() = default;
    static TDbValue Integer(int64_t V) {
        TDbValue R;
        R.FKind = TDbValueKind::Integer;
        R.FInt = V;
        return R;
    }
    static TDbValue Float(double V) {
        TDbValue R;
        R.FKind = TDbValueKind::Float;
        R.FFloat = V;
        return R;
    }
    static TDbValue Text(std::string V) {
        TDbValue R;
        R.FKind = TDbValueKind::Text;
        R.FText = std::move(V);
        return R;
    }
    static TDbValue Blob(std::string V) {
        TDbValue R;
        R.FKind = TDbValueKind::Blob;
        R.FText = std::move(V);
        return R;
    }

    TDbValueKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TDbValueKind::Null; }
    int64_t AsInteger() const { return FInt; }
    double AsFloat() const { return FFloat; }
    // Text or blob bytes.
    const std::string& AsText() const { return FText; }
    // Reuses the buffer the value has when it is large enough, so a record
    // refilled row after row allocates nothing.
    void SetText(const char* P, size_t N) {
        FKind = TDbValueKind::Text;
        if (N <= FText.capacity()) {
            // The common case of a walk: a value that fits where the one
            // before was, copied over it (a longer one is first made as
            // long, which fills no more than the difference). The bytes
            // come from the driver, never from FText.
            FText.resize(N);
            CopyBytes(FText.data(), P, N);
        } else {
            FText.assign(P, N);
        }
    }
    void SetNull() {
        FKind = TDbValueKind::Null;
        FText.clear();
    }
    void SetInteger(int64_t V) {
        FKind = TDbValueKind::Integer;
        FInt = V;
    }
    void SetFloat(double V) {
        FKind = TDbValueKind::Float;
        FFloat = V;
    }
    bool operator==(const TDbValue& O) const;

private:
    // A value's bytes, most of them short: copied in place rather than
    // through a call for every column of every row.
    static void CopyBytes(char* D, const char* S, size_t N) {
        if (N >= 8 && N <= 16) {
            uint64_t A, B;
            std::memcpy(&A, S, 8);
            std::memcpy(&B, S + N - 8, 8);
            std::memcpy(D, &A, 8);
            std::memcpy(D + N - 8, &B, 8);
        } else if (N > 16) {
            std::memcpy(D, S, N);
        } else {
            for (size_t I = 0; I < N; ++I) D[I] = S[I];
        }
    }
    TDbValueKind FKind = TDbValueKind::Null;
    union {
        int64_t FInt = 0;
        double FFloat;
    };
    std::string FText;
};

using TDbParams = std::vector<TDbValue>;
using TDbRow = std::vector<TDbValue>;

} // namespace platform
