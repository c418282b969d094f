// The value of one column as a driver hands it over and a record holds it,
// and the rows and parameters made of such values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

/// What a TDbValue holds. A driver reports each column's value in the kind
/// its database stored it; the field decides what it means.
enum class TDbValueKind : uint8_t {
    Null,     ///< SQL NULL: no value at all
    Integer,  ///< a 64-bit signed integer (AsInteger)
    Float,    ///< a double (AsFloat)
    Text,     ///< UTF-8 text, or a server's text form of any value (AsText)
    Blob      ///< raw bytes, held in the text buffer (AsText)
};

/// One column value as a driver hands it over. A server driver may deliver
/// every value as text (the server's own text form); typed access is the
/// field's business.
///
/// A plain value type: copied and moved freely, it owns its text. It does
/// no conversion: each getter reads the kind it names, so AsInteger on a
/// value that is not an Integer, or AsFloat on one that is not a Float,
/// gives a meaningless number. Check Kind() first (TField does it for you).
/// Statement parameters (TDbParams) and fetched rows (TDbRow) are vectors
/// of these.
class TDbValue {
public:
    /// A NULL.
    TDbValue() = default;
    /// The value of that kind; Text and Blob take their bytes as they are.
    ///@{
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
    ///@}

    /// What the value holds.
    TDbValueKind Kind() const { return FKind; }
    /// Kind() is Null.
    bool IsNull() const { return FKind == TDbValueKind::Null; }
    /// The number of an Integer value (only then meaningful).
    int64_t AsInteger() const { return FInt; }
    /// The number of a Float value (only then meaningful).
    double AsFloat() const { return FFloat; }
    /// Text or blob bytes.
    const std::string& AsText() const { return FText; }
    /// Makes the value Text holding the N bytes at P (copied; P need not
    /// end in NUL). Reuses the buffer the value has when it is large enough,
    /// so a record refilled row after row allocates nothing.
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
    /// Makes the value a NULL (its text emptied, the buffer kept).
    void SetNull() {
        FKind = TDbValueKind::Null;
        FText.clear();
    }
    /// Makes the value an Integer, or a Float, holding V. The text buffer
    /// is kept for the next SetText.
    ///@{
    void SetInteger(int64_t V) {
        FKind = TDbValueKind::Integer;
        FInt = V;
    }
    void SetFloat(double V) {
        FKind = TDbValueKind::Float;
        FFloat = V;
    }
    ///@}
    /// Same kind and same content: numbers compare as numbers (so a Float
    /// NaN equals nothing), text and blobs byte for byte, and an Integer
    /// never equals a Float or a Text of the same number.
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

/// The values bound to a statement's parameter markers, the first to
/// marker 1.
using TDbParams = std::vector<TDbValue>;
/// One fetched row: a value per result column, in column order.
using TDbRow = std::vector<TDbValue>;

} // namespace platform
