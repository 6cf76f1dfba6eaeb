/*
 * Decodes a PPMd stream: a model predicts the next byte from the bytes before it, and a range
 * decoder uses the input to choose among the predictions. DecodePpmd checks the header, maps the
 * heap, starts the decoder and the model, then asks DecodeBlock for one buffer of output at a
 * time. DecodeBlock works on local copies of the decoder state and leaves escapes to DecodeMasked.
 * After a symbol, the found state's successor is either the next context already or UpdateModel
 * has to extend the model. When the heap is full, RestoreModel restarts or prunes it.
 */
#include "decode/codecs/Ppmd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>

#include "decode/codecs/CodecInput.h"
#include "directory/ZipFields.h"

// The model lives in one heap of the size the member asks for, addressed by 32-bit offsets.
// Contexts, lists of states and free blocks are all 12-byte units of that heap, and states are
// overlaid on context fields, so the code reads the heap through several record types: this
// file is built without strict aliasing (see CMakeLists.txt).

namespace crvx::codecs {

namespace {

constexpr unsigned kMaxOrder = 16;
constexpr unsigned kUnitSize = 12;
// Ceiling for a frequency in a state list. An update adds 4 and calls Rescale once the ceiling is
// passed, so the value always fits its byte.
constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
// Block size classes: four in steps of 1 unit, four in steps of 2, four in steps of 3 and 26 in
// steps of 4. They reach 128 units, enough for 256 states at two per unit.
constexpr unsigned kNumIndexes = 4 + 4 + 4 + 26;
constexpr uint32_t kEmptyNode = 0xFFFFFFFF;
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBot = 1u << 15;

constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

#pragma pack(push, 1)
// Six bytes, so that two states fill a unit; the successor is split in halves to allow this. A
// successor of 0 means none, one below m_unitsStart points into the raw text, and one at or above
// it is a context.
struct State {
    uint8_t symbol;
    uint8_t freq;
    uint16_t successorLow;
    uint16_t successorHigh;

    uint32_t Successor() const { return successorLow | (uint32_t{successorHigh} << 16); }
    void SetSuccessor(uint32_t v)
    {
        successorLow = static_cast<uint16_t>(v);
        successorHigh = static_cast<uint16_t>(v >> 16);
    }
};

// A context with one state keeps it in the six bytes of summFreq and stats, which leaves suffix
// intact. With a list, summFreq is the sum of the frequencies plus the share of escapes. In flags,
// 0x10 records that the symbol leading here was at least 0x40, 0x08 that a symbol of the context
// itself is, and 0x04 is set by Rescale.
struct Context {
    uint8_t numStats;  // number of states minus one; 0: a binary context with one state inline
    uint8_t flags;
    uint16_t summFreq;
    uint32_t stats;
    uint32_t suffix;

    State* OneState() { return reinterpret_cast<State*>(&summFreq); }
};

// A free block in the heap's lists; stamp kEmptyNode marks it free.
struct Node {
    // Lies over numStats, flags and summFreq of a context. A live context cannot look free, since
    // that would take flags of 0xFF and only 0x04, 0x08 and 0x10 are used.
    uint32_t stamp;
    uint32_t next;
    uint32_t nu;
};
#pragma pack(pop)
static_assert(sizeof(State) == 6 && sizeof(Context) == kUnitSize && sizeof(Node) == kUnitSize);

// Secondary escape estimation: an adaptive escape frequency per class of context.
struct See {
    uint16_t summ;
    uint8_t shift;
    uint8_t count;

    void Update()
    {
        // Doubling summ while raising shift keeps the estimate summ >> shift but averages it over
        // a longer stretch. From the starting shift of 3 this happens after 7 found symbols, then
        // after 24, 48 and 96 more, until shift reaches kPeriodBits.
        if (shift < kPeriodBits && --count == 0) {
            summ = static_cast<uint16_t>(summ << 1);
            count = static_cast<uint8_t>(3 << shift++);
        }
    }
};

// Tables that depend on nothing, made by the compiler.
struct Tables {
    uint8_t indx2Units[kNumIndexes] = {};
    uint8_t units2Indx[128] = {};
    uint8_t ns2BsIndx[256] = {};
    uint8_t ns2Indx[260] = {};

    constexpr Tables()
    {
        // units2Indx rounds a unit count up to its class, and indx2Units gives the size of that
        // class: 5 units map to index 4, whose blocks have 6.
        unsigned k = 0;
        for (unsigned i = 0; i < kNumIndexes; ++i) {
            unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
            do
                units2Indx[k++] = static_cast<uint8_t>(i);
            while (--step);
            indx2Units[i] = static_cast<uint8_t>(k);
        }
        // Even values leave bit 0 of the BinSumm column to m_prevSuccess. A suffix with one state
        // gives 0, with two states 2, with 3 to 11 states 4, and with more 6.
        ns2BsIndx[0] = 0 << 1;
        ns2BsIndx[1] = 1 << 1;
        for (unsigned n = 2; n < 256; ++n)
            ns2BsIndx[n] = n < 11 ? 2 << 1 : 3 << 1;
        // From 5 on the groups widen by one at a time: 5 alone, then 6 and 7, then 8 to 10. Small
        // counts are told apart exactly and large ones roughly.
        unsigned i = 0;
        for (; i < 5; ++i)
            ns2Indx[i] = static_cast<uint8_t>(i);
        for (unsigned m = i, step = 1; i < 260; ++i) {
            ns2Indx[i] = static_cast<uint8_t>(m);
            if (--step == 0)
                step = ++m - 4;
        }
    }
};

constexpr Tables kTables;

class Model {
public:
    // Keeps a reference, so the input must outlive the model.
    Model(InputBuffer& in) : m_in(in) {}

    // Must succeed before Init, which builds the first context inside the mapped heap.
    bool Allocate(uint32_t size);
    void Init(unsigned maxOrder, unsigned restoreMethod);
    bool StartDecoder();
    // The next byte, or -1 for the end mark, -2 for damaged data.
    int DecodeSymbol();
    // Decodes up to n bytes into out and returns how many; fewer only when the stream ends
    // (status -1, the end mark) or turns out damaged (status -2).
    size_t DecodeBlock(uint8_t* out, size_t n, int& status);
    // After an escape from m_minContext, whose symbols charMask marks 0 (the others 0xFF):
    // the symbol from the shorter contexts, as DecodeSymbol returns it.
    int DecodeMasked(uint8_t (&charMask)[256]);
    // Set when the model met a state no valid stream can make.
    bool Broken() const { return m_broken; }

private:
    // ---- heap addressing
    uint8_t* Ptr(uint32_t ref) const { return m_base + ref; }
    uint32_t Ref(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - m_base); }
    Context* Ctx(uint32_t ref) const { return reinterpret_cast<Context*>(m_base + ref); }
    State* Stats(const Context* c) const { return reinterpret_cast<State*>(m_base + c->stats); }
    Context* Suffix(const Context* c) const { return Ctx(c->suffix); }
    Node* NodeAt(uint32_t ref) const { return reinterpret_cast<Node*>(m_base + ref); }
    unsigned I2U(unsigned indx) const { return kTables.indx2Units[indx]; }
    // Takes 1 to 128 units; 0 would index in front of the table.
    unsigned U2I(unsigned nu) const { return kTables.units2Indx[nu - 1]; }
    static uint32_t U2B(unsigned nu) { return nu * kUnitSize; }

    // ---- the unit allocator
    void InsertNode(void* node, unsigned indx);
    void* RemoveNode(unsigned indx);
    void SplitBlock(void* ptr, unsigned oldIndx, unsigned newIndx);
    void GlueFreeBlocks();
    void* AllocUnitsRare(unsigned indx);
    void* AllocUnits(unsigned indx);
    void* ShrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU);
    void FreeUnits(void* ptr, unsigned nu) { InsertNode(ptr, U2I(nu)); }
    void SpecialFreeUnit(void* ptr);
    void* MoveUnitsUp(void* oldPtr, unsigned nu);
    void ExpandTextArea();
    uint32_t UsedMemory() const;

    // ---- the model
    void RestartModel();
    void Refresh(Context* ctx, unsigned oldNU, unsigned scale);
    uint32_t CutOff(Context* ctx, unsigned order);
    void RestoreModel(Context* c1);
    Context* CreateSuccessors(bool skip, State* s1, Context* c);
    Context* ReduceOrder(State* s1, Context* c);
    void UpdateModel();
    void Rescale();
    See* MakeEscFreq(unsigned numMasked, uint32_t& escFreq);
    void NextContext();
    void Update1();
    void Update1_0();
    void UpdateBin();
    void Update2();
    uint16_t& BinSumm();

    // ---- the range decoder
    uint32_t Threshold(uint32_t total)
    {
        // Leaves m_range divided by total, which the Decode call that follows relies on. A range
        // smaller than total would become 0; it is set to 1 so that the division below works, and
        // m_broken tells the caller to give up.
        m_range /= total;
        if (m_range == 0) {
            m_broken = true;
            m_range = 1;
        }
        return m_code / m_range;
    }
    void Decode(uint32_t start, uint32_t size);
    static void Normalize(uint32_t& range, uint32_t& code, uint32_t& low, InputBuffer& in)
    {
        // Shifts out a byte once low and low + range agree in their top byte. If they differ while
        // range is below kBot, range is cut to end at the next multiple of kBot, which forces the
        // shift: low 0x12FFFFF0 with range 0x20 gets range 0x10. The encoder must make the same
        // cuts, so the order of these tests is part of the format.
        for (;;) {
            if ((low ^ (low + range)) >= kTop) {
                if (range >= kBot)
                    break;
                range = (0 - low) & (kBot - 1);
            }
            code = (code << 8) | in.Byte();
            range <<= 8;
            low <<= 8;
        }
    }

    InputBuffer& m_in;
    struct Unmap {
        size_t bytes;
        void operator()(uint8_t* p) const { munmap(p, bytes); }
    };
    // Owns the mapping at the address mmap returned, as munmap needs it; m_base is the aligned
    // address inside.
    std::unique_ptr<uint8_t, Unmap> m_heap{nullptr, Unmap{0}};
    uint8_t* m_base = nullptr;
    uint32_t m_size = 0;
    uint32_t m_alignOffset = 0;
    // From low to high addresses the heap holds the text up to m_text, a gap up to m_unitsStart,
    // units up to m_loUnit, a second gap up to m_hiUnit, and units taken from the top. Text and
    // m_loUnit grow upwards, m_hiUnit downwards. m_unitsStart drops when AllocUnitsRare borrows
    // from the text gap and rises when units next to it come free.
    uint8_t* m_loUnit = nullptr;
    uint8_t* m_hiUnit = nullptr;
    uint8_t* m_text = nullptr;
    uint8_t* m_unitsStart = nullptr;
    // Counts down the searches that found no larger free block. At 0 the next call of
    // AllocUnitsRare glues free blocks first.
    uint32_t m_glueCount = 0;
    // Heads of the free lists by size class, as heap offsets with 0 for an empty list; m_stamps
    // counts the blocks in them.
    uint32_t m_freeList[kNumIndexes] = {};
    uint32_t m_stamps[kNumIndexes] = {};

    Context* m_minContext = nullptr;
    Context* m_maxContext = nullptr;
    State* m_foundState = nullptr;
    // m_orderFall tells how far the current order lies below m_maxOrder: going to a shorter
    // context raises it, and UpdateModel lowers it as the context grows again. At 0 a successor
    // that is a context can be followed without changing the model.
    unsigned m_orderFall = 0, m_initEsc = 0, m_prevSuccess = 0, m_maxOrder = 0;
    // Rises with well-predicted symbols and returns to m_initRL after an escape. BinSumm uses just
    // its sign.
    int32_t m_runLength = 0, m_initRL = 0;
    unsigned m_restoreMethod = 0;
    bool m_broken = false;

    uint32_t m_range = 0, m_code = 0, m_low = 0;

    See m_dummySee{};
    See m_see[24][32] = {};
    uint16_t m_binSumm[25][64] = {};
};

bool Model::Allocate(uint32_t size)
{
    // At least 1, so that no text or unit has offset 0 and 0 can stand for none. It also brings
    // offset plus size to a multiple of 4, which aligns the top from which units are cut; a size
    // of 1 MiB gives 4.
    m_alignOffset = 4 - (size & 3);
    // Mapped, not allocated: untouched pages of a large model stay unused, and the model's
    // random walks over its heap miss the TLB far less on huge pages where the system offers
    // them.
    constexpr size_t kHugePage = 2u << 20;
    // Rounding the start up to a huge page boundary skips at most kHugePage - 1 bytes, which the
    // extra page covers.
    size_t bytes = m_alignOffset + size + kHugePage;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    m_heap = std::unique_ptr<uint8_t, Unmap>(static_cast<uint8_t*>(p), Unmap{bytes});
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    m_base = reinterpret_cast<uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
    // Just a hint: the result is ignored because the model works the same on small pages.
    madvise(m_base, m_alignOffset + size, MADV_HUGEPAGE);
#endif
    m_size = size;
    return true;
}

// ---- the unit allocator ------------------------------------------------------------------

void Model::InsertNode(void* p, unsigned indx)
{
    Node* node = static_cast<Node*>(p);
    node->stamp = kEmptyNode;
    node->next = m_freeList[indx];
    node->nu = I2U(indx);
    m_freeList[indx] = Ref(node);
    ++m_stamps[indx];
}

void* Model::RemoveNode(unsigned indx)
{
    // The list must not be empty. Callers look at its head first, MoveUnitsUp through its address
    // comparison.
    Node* node = NodeAt(m_freeList[indx]);
    m_freeList[indx] = node->next;
    --m_stamps[indx];
    return node;
}

void Model::SplitBlock(void* ptr, unsigned oldIndx, unsigned newIndx)
{
    // Keeps the front for the caller and puts the tail back on the lists, in two parts if its size
    // is no class. Taking 6 units from 15 leaves 9, which become 8 and 1. The second part has at
    // most 3 units, and for sizes that small the index is the count less one.
    unsigned nu = I2U(oldIndx) - I2U(newIndx);
    uint8_t* p = static_cast<uint8_t*>(ptr) + U2B(I2U(newIndx));
    unsigned i = U2I(nu);
    if (I2U(i) != nu) {
        unsigned k = I2U(--i);
        InsertNode(p + U2B(k), nu - k - 1);
    }
    InsertNode(p, i);
}

void Model::GlueFreeBlocks()
{
    // The first pass strings the listed blocks into one chain and lets a block absorb the free
    // ones directly behind it, whose nu becomes 0. The second pass drops those and deals the rest
    // out to the lists, which also rebuilds m_stamps.
    uint32_t head = 0;
    uint32_t* prev = &head;
    m_glueCount = 1 << 13;
    std::memset(m_stamps, 0, sizeof m_stamps);
    // The order-0 context always holds the top unit, so only LoUnit needs a guard.
    if (m_loUnit != m_hiUnit)
        reinterpret_cast<Node*>(m_loUnit)->stamp = 0;
    for (unsigned i = 0; i < kNumIndexes; ++i) {
        uint32_t next = m_freeList[i];
        m_freeList[i] = 0;
        while (next != 0) {
            Node* node = NodeAt(next);
            if (node->nu != 0) {
                *prev = next;
                prev = &node->next;
                Node* node2;
                while ((node2 = node + node->nu)->stamp == kEmptyNode) {
                    node->nu += node2->nu;
                    node2->nu = 0;
                }
            }
            next = node->next;
        }
    }
    *prev = 0;
    while (head != 0) {
        Node* node = NodeAt(head);
        head = node->next;
        unsigned nu = node->nu;
        if (nu == 0)
            continue;
        // No class is larger than 128 units: a run of 300 becomes two blocks of 128 and one of 44.
        for (; nu > 128; nu -= 128, node += 128)
            InsertNode(node, kNumIndexes - 1);
        unsigned i = U2I(nu);
        if (I2U(i) != nu) {
            unsigned k = I2U(--i);
            InsertNode(node + k, nu - k - 1);
        }
        InsertNode(node, i);
    }
}

void* Model::AllocUnitsRare(unsigned indx)
{
    // Tries gluing if the countdown has run out, then splits the next larger free block, and last
    // borrows from the gap above the text. A null result means the heap is full, and UpdateModel
    // then ends in RestoreModel.
    if (m_glueCount == 0) {
        GlueFreeBlocks();
        if (m_freeList[indx] != 0)
            return RemoveNode(indx);
    }
    unsigned i = indx;
    do {
        if (++i == kNumIndexes) {
            uint32_t numBytes = U2B(I2U(indx));
            --m_glueCount;
            // Strictly more, so that m_text stays below m_unitsStart and UpdateModel can still
            // write a byte there.
            if (static_cast<uint32_t>(m_unitsStart - m_text) > numBytes)
                return m_unitsStart -= numBytes;
            return nullptr;
        }
    } while (m_freeList[i] == 0);
    void* block = RemoveNode(i);
    SplitBlock(block, i, indx);
    return block;
}

void* Model::AllocUnits(unsigned indx)
{
    // An exact free block comes first, then the gap above m_loUnit. The old contents stay in the
    // block, and the caller has to overwrite them.
    if (m_freeList[indx] != 0)
        return RemoveNode(indx);
    uint32_t numBytes = U2B(I2U(indx));
    if (numBytes <= static_cast<uint32_t>(m_hiUnit - m_loUnit)) {
        void* block = m_loUnit;
        m_loUnit += numBytes;
        return block;
    }
    return AllocUnitsRare(indx);
}

void* Model::ShrinkUnits(void* oldPtr, unsigned oldNU, unsigned newNU)
{
    // The result may be another address, so the caller must store it. Copying into a free block of
    // the right class keeps the larger block whole; otherwise the tail is split off in place.
    // Going from 6 units to 5 changes nothing, as both belong to one class.
    unsigned i0 = U2I(oldNU);
    unsigned i1 = U2I(newNU);
    if (i0 == i1)
        return oldPtr;
    if (m_freeList[i1] != 0) {
        void* ptr = RemoveNode(i1);
        std::memcpy(ptr, oldPtr, U2B(newNU));
        InsertNode(oldPtr, i0);
        return ptr;
    }
    SplitBlock(oldPtr, i0, i1);
    return oldPtr;
}

void Model::SpecialFreeUnit(void* ptr)
{
    // The lowest unit goes to the text gap instead of a list, by moving the border over it.
    if (static_cast<uint8_t*>(ptr) != m_unitsStart)
        InsertNode(ptr, 0);
    else
        m_unitsStart += kUnitSize;
}

void* Model::MoveUnitsUp(void* oldPtr, unsigned nu)
{
    unsigned indx = U2I(nu);
    // Moves a block only if it lies within 16 KiB of the text gap and the free block is no lower,
    // so that space next to the text comes free. An empty list has head 0 and ends here too.
    if (static_cast<uint8_t*>(oldPtr) > m_unitsStart + 16 * 1024 || Ref(oldPtr) > m_freeList[indx])
        return oldPtr;
    void* ptr = RemoveNode(indx);
    std::memcpy(ptr, oldPtr, U2B(nu));
    if (static_cast<uint8_t*>(oldPtr) != m_unitsStart)
        InsertNode(oldPtr, indx);
    else
        m_unitsStart += U2B(I2U(indx));
    return ptr;
}

void Model::ExpandTextArea()
{
    // Moves m_unitsStart up over the unbroken run of free blocks found there. These are still
    // linked in the free lists, so they are stamped 0 and counted by class, and the loop below
    // unlinks exactly that many. Left in the lists, they would be handed out as units while text
    // is written over them.
    uint32_t count[kNumIndexes] = {};
    if (m_loUnit != m_hiUnit)
        reinterpret_cast<Node*>(m_loUnit)->stamp = 0;
    Node* node = reinterpret_cast<Node*>(m_unitsStart);
    for (; node->stamp == kEmptyNode; node += node->nu) {
        node->stamp = 0;
        ++count[U2I(node->nu)];
    }
    m_unitsStart = reinterpret_cast<uint8_t*>(node);
    for (unsigned i = 0; i < kNumIndexes; ++i) {
        uint32_t* next = &m_freeList[i];
        while (count[i] != 0) {
            Node* n = NodeAt(*next);
            while (n->stamp == 0) {
                *next = n->next;
                n = NodeAt(*next);
                --m_stamps[i];
                if (--count[i] == 0)
                    break;
            }
            next = &n->next;
        }
    }
}

uint32_t Model::UsedMemory() const
{
    // The heap less both gaps and the listed free blocks.
    uint32_t v = 0;
    for (unsigned i = 0; i < kNumIndexes; ++i)
        v += m_stamps[i] * I2U(i);
    return m_size - static_cast<uint32_t>(m_hiUnit - m_loUnit) - static_cast<uint32_t>(m_unitsStart - m_text) - U2B(v);
}

// ---- the model ---------------------------------------------------------------------------

void Model::RestartModel()
{
    std::memset(m_freeList, 0, sizeof m_freeList);
    std::memset(m_stamps, 0, sizeof m_stamps);
    m_text = m_base + m_alignOffset;
    m_hiUnit = m_text + m_size;
    // About seven eighths of the heap go to units, rounded to whole ones, and the rest to text: of
    // 1 MiB, 917,448 bytes and 131,128 bytes.
    m_loUnit = m_unitsStart = m_hiUnit - m_size / 8 / kUnitSize * 7 * kUnitSize;
    m_glueCount = 0;

    m_orderFall = m_maxOrder;
    // Order 8 gives -9, so nine well-predicted symbols pass before the sign changes.
    m_runLength = m_initRL = -static_cast<int32_t>(std::min(m_maxOrder, 12u)) - 1;
    m_prevSuccess = 0;

    m_hiUnit -= kUnitSize;
    m_minContext = m_maxContext = reinterpret_cast<Context*>(m_hiUnit);
    m_minContext->suffix = 0;
    // The order-0 context starts with all 256 symbols, so a byte that no longer context has seen
    // is still found here.
    m_minContext->numStats = 255;
    m_minContext->flags = 0;
    // One for each symbol and one for the escape.
    m_minContext->summFreq = 256 + 1;
    m_foundState = reinterpret_cast<State*>(m_loUnit);
    m_loUnit += U2B(256 / 2);
    m_minContext->stats = Ref(m_foundState);
    for (unsigned i = 0; i < 256; ++i) {
        State* s = &m_foundState[i];
        s->symbol = static_cast<uint8_t>(i);
        s->freq = 1;
        s->SetSuccessor(0);
    }

    // Row m serves the frequencies grouped as m, and i stops just past that group. For row 0 that
    // is i = 1, so column 0 starts at 16384 - 15581 / 2 = 8594. The eight starting values repeat
    // along the row, whatever the flag and run bits are.
    for (unsigned i = 0, m = 0; m < 25; ++m) {
        while (kTables.ns2Indx[i] == m)
            ++i;
        for (unsigned k = 0; k < 8; ++k) {
            uint16_t val = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8)
                m_binSumm[m][k + r] = val;
        }
    }
    // Row 0 stops at i = 1, so summ is (2 + 5) << 3 = 56 and the first escape estimate 56 >> 3 =
    // 7.
    for (unsigned i = 0, m = 0; m < 24; ++m) {
        while (kTables.ns2Indx[i + 3] == m + 3)
            ++i;
        for (unsigned k = 0; k < 32; ++k) {
            See& s = m_see[m][k];
            s.shift = kPeriodBits - 4;
            s.summ = static_cast<uint16_t>((2 * i + 5) << s.shift);
            s.count = 7;
        }
    }
}

void Model::Init(unsigned maxOrder, unsigned restoreMethod)
{
    m_maxOrder = maxOrder;
    m_restoreMethod = restoreMethod;
    RestartModel();
    // A shift of kPeriodBits makes Update leave this entry alone. It lets DecodeMasked treat a
    // context with all 256 symbols like the others while the escape frequency there stays 1.
    m_dummySee.shift = kPeriodBits;
    m_dummySee.summ = 0;
    m_dummySee.count = 64;
}

void Model::Refresh(Context* ctx, unsigned oldNU, unsigned scale)
{
    // Fits the list to the states left and rebuilds summFreq and flags; at least two states must
    // remain. escFreq ends as the part of the sum that no listed symbol holds. With scale 1
    // everything is halved, rounding up so that nothing becomes 0: a sum of 20 with frequencies 9
    // and 5 leaves 6, and the new sum is 5 + 3 + 3 = 11.
    unsigned i = ctx->numStats;
    State* s = static_cast<State*>(ShrinkUnits(Stats(ctx), oldNU, (i + 2) >> 1));
    ctx->stats = Ref(s);
    unsigned flags = (ctx->flags & (0x10 + 0x04 * scale)) + 0x08 * (s->symbol >= 0x40);
    unsigned escFreq = ctx->summFreq - s->freq;
    unsigned sumFreq = (s->freq = static_cast<uint8_t>((s->freq + scale) >> scale));
    do {
        escFreq -= (++s)->freq;
        sumFreq += (s->freq = static_cast<uint8_t>((s->freq + scale) >> scale));
        flags |= 0x08 * (s->symbol >= 0x40);
    } while (--i);
    ctx->summFreq = static_cast<uint16_t>(sumFreq + ((escFreq + scale) >> scale));
    ctx->flags = static_cast<uint8_t>(flags);
}

uint32_t Model::CutOff(Context* ctx, unsigned order)
{
    // Prunes the tree from ctx on, going down to m_maxOrder at most. Returns the offset of ctx, or
    // 0 if it was freed, for the caller to store as successor. Successors into the text must go
    // because RestoreModel has rewound m_text and new bytes will overwrite what they point at.
    if (ctx->numStats == 0) {
        State* s = ctx->OneState();
        if (Ptr(s->Successor()) >= m_unitsStart) {
            if (order < m_maxOrder)
                s->SetSuccessor(CutOff(Ctx(s->Successor()), order + 1));
            else
                s->SetSuccessor(0);
            // A context whose successor was a context stays at orders up to 9 even if that
            // successor is now gone; at higher orders it is freed.
            if (s->Successor() || order <= 9)
                return Ref(ctx);
        }
        SpecialFreeUnit(ctx);
        return 0;
    }
    unsigned nu = (static_cast<unsigned>(ctx->numStats) + 2) >> 1;
    ctx->stats = Ref(MoveUnitsUp(Stats(ctx), nu));
    State* stats = Stats(ctx);
    int i = ctx->numStats;
    // Going from the back, a dropped state trades places with the last kept one, which has been
    // handled already. i ends as the index of the last kept state, or -1 if none is left.
    for (int k = ctx->numStats; k >= 0; --k) {
        State* s = stats + k;
        if (Ptr(s->Successor()) < m_unitsStart) {
            State* s2 = stats + (i--);
            s->SetSuccessor(0);
            std::swap(*s, *s2);
        } else if (order < m_maxOrder) {
            s->SetSuccessor(CutOff(Ctx(s->Successor()), order + 1));
        } else {
            s->SetSuccessor(0);
        }
    }
    // The order-0 context keeps its full list; only the successors there are cleared.
    if (i != ctx->numStats && order) {
        ctx->numStats = static_cast<uint8_t>(i);
        State* s = stats;
        if (i < 0) {
            FreeUnits(s, nu);
            SpecialFreeUnit(ctx);
            return 0;
        }
        if (i == 0) {
            ctx->flags = static_cast<uint8_t>((ctx->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *ctx->OneState() = *s;
            FreeUnits(s, nu);
            // Brings a list frequency down to the scale of one-state contexts: 120 becomes 16 and
            // 4 becomes 1.
            ctx->OneState()->freq = static_cast<uint8_t>((static_cast<unsigned>(ctx->OneState()->freq) + 11) >> 3);
        } else {
            Refresh(ctx, nu, ctx->summFreq > 16 * i);
        }
    }
    return Ref(ctx);
}

void Model::RestoreModel(Context* c1)
{
    // Recovers when UpdateModel runs out of memory. Contexts from m_maxContext to just before c1
    // have already received the new symbol as their last state, so lowering numStats takes it off
    // again. Afterwards m_maxContext is the order-0 context, and the caller must go on from there.
    m_text = m_base + m_alignOffset;
    Context* c = m_maxContext;
    for (; c != c1; c = Suffix(c)) {
        if (--c->numStats == 0) {
            State* s = Stats(c);
            c->flags = static_cast<uint8_t>((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
            *c->OneState() = *s;
            SpecialFreeUnit(s);
            c->OneState()->freq = static_cast<uint8_t>((static_cast<unsigned>(c->OneState()->freq) + 11) >> 3);
        } else {
            // numStats is one lower by now, so + 3 instead of + 2 gives the units of the list
            // before the removal.
            Refresh(c, (c->numStats + 3) >> 1, 0);
        }
    }
    // These contexts did not receive the symbol. A single state loses half its frequency, and a
    // list gains escape weight until Refresh halves it.
    for (; c != m_minContext; c = Suffix(c)) {
        if (c->numStats == 0)
            c->OneState()->freq = static_cast<uint8_t>(c->OneState()->freq - (c->OneState()->freq >> 1));
        else if ((c->summFreq = static_cast<uint16_t>(c->summFreq + 4)) > 128 + 4 * c->numStats)
            Refresh(c, (c->numStats + 2) >> 1, 1);
    }
    // Method 0 starts afresh. Otherwise the model is pruned, unless less than half of the heap is
    // in use, in which case it restarts too.
    if (m_restoreMethod == 0 || UsedMemory() < (m_size >> 1)) {
        RestartModel();
        return;
    }
    while (m_maxContext->suffix)
        m_maxContext = Suffix(m_maxContext);
    // One pass may free too little. A state whose child context was freed keeps a successor of 0,
    // which the next pass treats like text and drops. This goes on until at most three quarters of
    // the heap are in use.
    do {
        CutOff(m_maxContext, 0);
        ExpandTextArea();
    } while (UsedMemory() > 3 * (m_size >> 2));
    m_glueCount = 0;
    m_orderFall = m_maxOrder;
}

Context* Model::CreateSuccessors(bool skip, State* s1, Context* c)
{
    // Turns a text position into contexts. The states of the symbol in successive suffixes that
    // point at the same position, upBranch, are collected in ps until one leads to a context that
    // exists. Then one context per collected state is made, shortest first, as the suffix of the
    // next. With skip the found state is left out, since the caller sets its successor. s1 is the
    // state in the first suffix if UpdateModel has already looked it up and counted it.
    uint32_t upBranch = m_foundState->Successor();
    State* ps[kMaxOrder + 1];
    unsigned numPs = 0;
    if (!skip)
        ps[numPs++] = m_foundState;
    while (c->suffix) {
        State* s;
        c = Suffix(c);
        if (s1) {
            s = s1;
            s1 = nullptr;
        } else if (c->numStats != 0) {
            for (s = Stats(c); s->symbol != m_foundState->symbol; ++s) {
            }
            if (s->freq < kMaxFreq - 9) {
                ++s->freq;
                ++c->summFreq;
            }
        } else {
            s = c->OneState();
            s->freq = static_cast<uint8_t>(s->freq + (!Suffix(c)->numStats & (s->freq < 24)));
        }
        uint32_t successor = s->Successor();
        if (successor != upBranch) {
            c = Ctx(successor);
            if (numPs == 0)
                return c;
            break;
        }
        // ps has room for one state per order and one more; a longer chain marks the model as
        // broken.
        if (numPs == kMaxOrder + 1) {
            m_broken = true;
            return nullptr;
        }
        ps[numPs++] = s;
    }

    State upState;
    // The new contexts start with one state: the byte stored at this text position, which points
    // one text byte further.
    upState.symbol = *Ptr(upBranch);
    upState.SetSuccessor(upBranch + 1);
    uint8_t flags = static_cast<uint8_t>(0x10 * (m_foundState->symbol >= 0x40) + 0x08 * (upState.symbol >= 0x40));
    if (c->numStats == 0) {
        upState.freq = c->OneState()->freq;
    } else {
        State* s;
        for (s = Stats(c); s->symbol != upState.symbol; ++s) {
        }
        // Estimates the frequency from the shorter context: cf is the frequency there less one, s0
        // the reduced weight of the rest. With cf 10 and s0 30 the result is 1 + (50 > 30) = 2;
        // with cf 40 and s0 20 it is 1 + 77 / 20 = 4.
        uint32_t cf = s->freq - 1u;
        uint32_t s0 = c->summFreq - c->numStats - cf;
        if (2 * cf > s0 && s0 == 0) {
            m_broken = true;
            return nullptr;
        }
        upState.freq = static_cast<uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
    }

    while (numPs != 0) {
        Context* c1;
        // Taking units from the top gap downwards puts contexts of one chain side by side, which
        // the prefetch in DecodeBlock builds on.
        if (m_hiUnit != m_loUnit) {
            c1 = reinterpret_cast<Context*>(m_hiUnit -= kUnitSize);
        } else if (m_freeList[0] != 0) {
            c1 = static_cast<Context*>(RemoveNode(0));
        } else {
            c1 = static_cast<Context*>(AllocUnitsRare(0));
            if (!c1)
                return nullptr;
        }
        c1->numStats = 0;
        c1->flags = flags;
        *c1->OneState() = upState;
        c1->suffix = Ref(c);
        ps[--numPs]->SetSuccessor(Ref(c1));
        c = c1;
    }
    return c;
}

Context* Model::ReduceOrder(State* s1, Context* c)
{
    // Handles a found state without successor. That state and the suffix states that also lack one
    // are pointed at the current text position, raising m_orderFall for each. The first suffix
    // state with a successor gives the context to go on from, built by CreateSuccessors if it is
    // still text. If none has one, the order-0 context is returned. Null means that the heap is
    // full.
    State* s = nullptr;
    Context* c1 = c;
    uint32_t upBranch = Ref(m_text);
    m_foundState->SetSuccessor(upBranch);
    ++m_orderFall;
    for (;;) {
        if (s1) {
            c = Suffix(c);
            s = s1;
            s1 = nullptr;
        } else {
            if (!c->suffix)
                return c;
            c = Suffix(c);
            if (c->numStats) {
                if ((s = Stats(c))->symbol != m_foundState->symbol)
                    do
                        ++s;
                    while (s->symbol != m_foundState->symbol);
                if (s->freq < kMaxFreq - 9) {
                    s->freq = static_cast<uint8_t>(s->freq + 2);
                    c->summFreq = static_cast<uint16_t>(c->summFreq + 2);
                }
            } else {
                s = c->OneState();
                s->freq = static_cast<uint8_t>(s->freq + (s->freq < 32));
            }
        }
        if (s->Successor())
            break;
        s->SetSuccessor(upBranch);
        ++m_orderFall;
    }
    if (s->Successor() <= upBranch) {
        State* s2 = m_foundState;
        m_foundState = s;
        Context* successor = CreateSuccessors(false, nullptr, c);
        s->SetSuccessor(successor ? Ref(successor) : 0);
        m_foundState = s2;
    }
    // The found state can link to that context at once, so the text byte just written is not
    // needed and is given back.
    if (m_orderFall == 1 && c1 == m_maxContext) {
        m_foundState->SetSuccessor(s->Successor());
        --m_text;
    }
    if (s->Successor() == 0)
        return nullptr;
    return Ctx(s->Successor());
}

void Model::UpdateModel()
{
    // Learns the symbol in m_foundState and leaves in m_maxContext the context for the next byte.
    // It counts the symbol in the first suffix, makes sure its successor is a context, then adds
    // it to the contexts from m_maxContext down to just before m_minContext, which are those that
    // escaped. If memory runs out on the way, RestoreModel gets the context where the work
    // stopped.
    uint32_t fSuccessor = m_foundState->Successor();
    unsigned fFreq = m_foundState->freq;
    uint8_t fSymbol = m_foundState->symbol;
    State* s = nullptr;

    if (m_foundState->freq < kMaxFreq / 4 && m_minContext->suffix != 0) {
        Context* c = Suffix(m_minContext);
        if (c->numStats == 0) {
            s = c->OneState();
            if (s->freq < 32)
                ++s->freq;
        } else {
            s = Stats(c);
            if (s->symbol != fSymbol) {
                do
                    ++s;
                while (s->symbol != fSymbol);
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < kMaxFreq - 9) {
                s->freq = static_cast<uint8_t>(s->freq + 2);
                c->summFreq = static_cast<uint16_t>(c->summFreq + 2);
            }
        }
    }

    Context* c = m_maxContext;
    // At full order no context has escaped, so there is nothing to add the symbol to; only the
    // text successor has to become a context.
    if (m_orderFall == 0 && fSuccessor) {
        Context* cs = CreateSuccessors(true, s, m_minContext);
        if (!cs) {
            m_foundState->SetSuccessor(0);
            RestoreModel(c);
        } else {
            m_foundState->SetSuccessor(Ref(cs));
            m_maxContext = cs;
        }
        return;
    }

    *m_text++ = fSymbol;
    uint32_t successor = Ref(m_text);
    // The byte above still went into the gap, but the position after it is already a unit. Linking
    // to it would make text look like a context.
    if (m_text >= m_unitsStart) {
        RestoreModel(c);
        return;
    }
    if (!fSuccessor) {
        Context* cs = ReduceOrder(s, m_minContext);
        if (!cs) {
            RestoreModel(c);
            return;
        }
        fSuccessor = Ref(cs);
    } else if (Ptr(fSuccessor) < m_unitsStart) {
        Context* cs = CreateSuccessors(false, s, m_minContext);
        if (!cs) {
            RestoreModel(c);
            return;
        }
        fSuccessor = Ref(cs);
    }
    // Back at full order, the new states link straight to the next context instead of to the text.
    if (--m_orderFall == 0) {
        successor = fSuccessor;
        m_text -= (m_maxContext != m_minContext);
    }

    unsigned ns = m_minContext->numStats;
    unsigned s0 = m_minContext->summFreq - ns - fFreq;
    uint8_t flag = static_cast<uint8_t>(0x08 * (fSymbol >= 0x40));
    for (; c != m_minContext; c = Suffix(c)) {
        unsigned ns1 = c->numStats;
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) {
                // The list is full: move it into a block one unit larger.
                unsigned oldNU = (ns1 + 1) >> 1;
                unsigned i = U2I(oldNU);
                // Moves the list only if the class changes: one of 5 units already sits in a block
                // of 6.
                if (i != U2I(oldNU + 1)) {
                    void* ptr = AllocUnits(i + 1);
                    if (!ptr) {
                        RestoreModel(c);
                        return;
                    }
                    void* oldPtr = Stats(c);
                    std::memcpy(ptr, oldPtr, U2B(oldNU));
                    InsertNode(oldPtr, i);
                    c->stats = Ref(ptr);
                }
            }
            c->summFreq = static_cast<uint16_t>(c->summFreq + (3 * ns1 + 1 < ns));
        } else {
            State* s2 = static_cast<State*>(AllocUnits(0));
            if (!s2) {
                RestoreModel(c);
                return;
            }
            *s2 = *c->OneState();
            c->stats = Ref(s2);
            // Brings a one-state frequency up to list scale: 10 becomes 20, and 30 or more becomes
            // 120.
            if (s2->freq < kMaxFreq / 4 - 1)
                s2->freq = static_cast<uint8_t>(s2->freq << 1);
            else
                s2->freq = kMaxFreq - 4;
            c->summFreq = static_cast<uint16_t>(s2->freq + m_initEsc + (ns > 2));
        }
        // The new state gets a frequency of 1 to 7, by the share the symbol has in m_minContext.
        // With fFreq 4, summFreq 20 and s0 16, cf is 208 and sf 36; 208 is below 216, so the
        // frequency is 1 + 1 + 1 = 3. The sum still grows by 4, and the difference goes to the
        // escape.
        uint32_t cf = 2 * fFreq * (c->summFreq + 6u);
        uint32_t sf = s0 + c->summFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            c->summFreq = static_cast<uint16_t>(c->summFreq + 4);
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            c->summFreq = static_cast<uint16_t>(c->summFreq + cf);
        }
        State* s2 = Stats(c) + ns1 + 1;
        s2->SetSuccessor(successor);
        s2->symbol = fSymbol;
        s2->freq = static_cast<uint8_t>(cf);
        c->flags |= flag;
        c->numStats = static_cast<uint8_t>(ns1 + 1);
    }
    m_maxContext = m_minContext = Ctx(fSuccessor);
}

void Model::Rescale()
{
    // Halves the frequencies of m_minContext. The found state goes to the front first, and the
    // others are put in falling order as they are halved. States may be moved or dropped, so
    // callers must take the found state from m_foundState again.
    State* stats = Stats(m_minContext);
    State* s = m_foundState;
    {
        State tmp = *s;
        for (; s != stats; --s)
            s[0] = s[-1];
        *s = tmp;
    }
    unsigned escFreq = m_minContext->summFreq - s->freq;
    s->freq = static_cast<uint8_t>(s->freq + 4);
    // Below full order halves are rounded up and no frequency reaches 0. At full order a frequency
    // of 1 becomes 0 and its state is dropped.
    unsigned adder = m_orderFall != 0;
    s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;

    unsigned i = m_minContext->numStats;
    do {
        escFreq -= (++s)->freq;
        s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
        sumFreq += s->freq;
        if (s[0].freq > s[-1].freq) {
            State* s1 = s;
            State tmp = *s1;
            do
                s1[0] = s1[-1];
            while (--s1 != stats && tmp.freq > s1[-1].freq);
            *s1 = tmp;
        }
    } while (--i);

    // The list is in falling order, so the states at 0 are at its end, and the front one is above
    // 0 and stops the count. Their number is added to the escape weight.
    if (s->freq == 0) {
        unsigned numStats = m_minContext->numStats;
        do
            ++i;
        while ((--s)->freq == 0);
        escFreq += i;
        m_minContext->numStats = static_cast<uint8_t>(m_minContext->numStats - i);
        // A single survivor moves into the context itself, with twice its frequency over the
        // escape weight, rounded up and at most 41.
        if (m_minContext->numStats == 0) {
            State tmp = *stats;
            if (escFreq == 0) {
                m_broken = true;
                escFreq = 1;
            }
            tmp.freq = static_cast<uint8_t>((2 * tmp.freq + escFreq - 1) / escFreq);
            if (tmp.freq > kMaxFreq / 3)
                tmp.freq = kMaxFreq / 3;
            InsertNode(stats, U2I((numStats + 2) >> 1));
            m_minContext->flags = static_cast<uint8_t>((m_minContext->flags & 0x10) + 0x08 * (tmp.symbol >= 0x40));
            *(m_foundState = m_minContext->OneState()) = tmp;
            return;
        }
        unsigned n0 = (numStats + 2) >> 1;
        unsigned n1 = (m_minContext->numStats + 2) >> 1;
        if (n0 != n1)
            m_minContext->stats = Ref(ShrinkUnits(stats, n0, n1));
        m_minContext->flags &= ~0x08;
        s = Stats(m_minContext);
        m_minContext->flags |= 0x08 * (s->symbol >= 0x40);
        i = m_minContext->numStats;
        do
            m_minContext->flags |= 0x08 * ((++s)->symbol >= 0x40);
        while (--i);
    }
    // The escape weight is halved too, rounding up: 5 becomes 3.
    m_minContext->summFreq = static_cast<uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    m_minContext->flags |= 0x4;
    m_foundState = Stats(m_minContext);
}

See* Model::MakeEscFreq(unsigned numMasked, uint32_t& escFreq)
{
    const Context* mc = m_minContext;
    if (mc->numStats == 0xFF) {
        escFreq = 1;
        return &m_dummySee;
    }
    // The row follows the number of states. The column adds 1 for a high average frequency, 2 for
    // few states compared with the suffix and the masked symbols, and the flags, 31 at most.
    // Taking r out here and adding freqSum back on an escape makes summ a running average of
    // escapes. The result is at least 1, so an escape stays possible.
    unsigned ns = mc->numStats;
    See* see = m_see[kTables.ns2Indx[ns + 2] - 3] + (mc->summFreq > 11 * (ns + 1)) +
               2 * (2 * ns < Suffix(mc)->numStats + numMasked) + mc->flags;
    unsigned r = see->summ >> see->shift;
    see->summ = static_cast<uint16_t>(see->summ - r);
    escFreq = r + (r == 0);
    return see;
}

void Model::NextContext()
{
    Context* c = Ctx(m_foundState->Successor());
    // Such a successor is the next context as it stands. One below m_unitsStart is text or 0 and
    // needs UpdateModel.
    if (m_orderFall == 0 && reinterpret_cast<uint8_t*>(c) >= m_unitsStart) {
        m_minContext = m_maxContext = c;
    } else {
        UpdateModel();
        m_minContext = m_maxContext;
    }
}

void Model::Update1()
{
    State* s = m_foundState;
    s->freq = static_cast<uint8_t>(s->freq + 4);
    m_minContext->summFreq = static_cast<uint16_t>(m_minContext->summFreq + 4);
    // Used for states after the first, so s[-1] exists. That neighbour is at most kMaxFreq, so a
    // frequency above kMaxFreq also passes the neighbour, and Rescale is needed in this branch
    // only.
    if (s[0].freq > s[-1].freq) {
        std::swap(s[0], s[-1]);
        m_foundState = --s;
        if (s->freq > kMaxFreq)
            Rescale();
    }
    NextContext();
}

void Model::Update1_0()
{
    // Measured before the counts grow: a symbol with at least half of the sum, such as 10 of 20,
    // counts as well predicted.
    m_prevSuccess = 2u * m_foundState->freq >= m_minContext->summFreq;
    m_runLength += static_cast<int32_t>(m_prevSuccess);
    m_minContext->summFreq = static_cast<uint16_t>(m_minContext->summFreq + 4);
    if ((m_foundState->freq = static_cast<uint8_t>(m_foundState->freq + 4)) > kMaxFreq)
        Rescale();
    NextContext();
}

void Model::UpdateBin()
{
    // Stopping at 196 keeps the BinSumm row in range: ns2Indx[195] is 24, the last of 25 rows.
    m_foundState->freq = static_cast<uint8_t>(m_foundState->freq + (m_foundState->freq < 196));
    m_prevSuccess = 1;
    ++m_runLength;
    NextContext();
}

void Model::Update2()
{
    // Runs after an escape, so longer contexts lack the symbol and UpdateModel is called without
    // looking at the successor.
    m_minContext->summFreq = static_cast<uint16_t>(m_minContext->summFreq + 4);
    if ((m_foundState->freq = static_cast<uint8_t>(m_foundState->freq + 4)) > kMaxFreq)
        Rescale();
    m_runLength = m_initRL;
    UpdateModel();
    m_minContext = m_maxContext;
}

uint16_t& Model::BinSumm()
{
    // The parts of the column do not overlap: 0 to 6 from the suffix, 1 from m_prevSuccess, 0x08
    // and 0x10 from flags, and 0x20 while m_runLength is negative, as the shift puts its sign bit
    // there. A flag of 0x04 would disturb the low part, which is why lists reduced to one state
    // lose it.
    Context* mc = m_minContext;
    return m_binSumm[kTables.ns2Indx[mc->OneState()->freq - 1u]]
                    [kTables.ns2BsIndx[Suffix(mc)->numStats] + m_prevSuccess + mc->flags +
                     ((m_runLength >> 26) & 0x20)];
}

// ---- the range decoder -------------------------------------------------------------------

bool Model::StartDecoder()
{
    m_low = 0;
    m_range = 0xFFFFFFFF;
    m_code = 0;
    for (int i = 0; i < 4; ++i)
        m_code = (m_code << 8) | m_in.Byte();
    // The code must lie below the range, and 0xFFFFFFFF does not.
    return m_code < 0xFFFFFFFF;
}

void Model::Decode(uint32_t start, uint32_t size)
{
    // m_range must already be divided by the total, by Threshold or by the shift for one-state
    // contexts; start and size count in parts of that total.
    start *= m_range;
    m_low += start;
    m_code -= start;
    m_range *= size;
    Normalize(m_range, m_code, m_low, m_in);
}

int Model::DecodeSymbol()
{
    uint8_t charMask[256];
    if (m_minContext->numStats != 0) {
        State* s = Stats(m_minContext);
        uint32_t count = Threshold(m_minContext->summFreq);
        uint32_t hiCnt = s->freq;
        if (count < hiCnt) {
            Decode(0, s->freq);
            m_foundState = s;
            uint8_t symbol = s->symbol;
            Update1_0();
            return symbol;
        }
        m_prevSuccess = 0;
        unsigned i = m_minContext->numStats;
        do {
            // hiCnt is the running sum including s, so the first sum above count marks the symbol.
            // With frequencies 5, 3 and 2 and a count of 6, the sums 5 and 8 pick the second
            // state.
            if ((hiCnt += (++s)->freq) > count) {
                Decode(hiCnt - s->freq, s->freq);
                m_foundState = s;
                uint8_t symbol = s->symbol;
                Update1();
                return symbol;
            }
        } while (--i);
        // summFreq includes the escape weight, so a count at or beyond it fits neither a symbol
        // nor an escape.
        if (count >= m_minContext->summFreq)
            return -2;
        Decode(hiCnt, m_minContext->summFreq - hiCnt);
        std::memset(charMask, 0xFF, sizeof charMask);
        charMask[s->symbol] = 0;
        i = m_minContext->numStats;
        do
            charMask[(--s)->symbol] = 0;
        while (--i);
    } else {
        uint16_t& prob = BinSumm();
        m_range >>= 14;
        if (m_code < m_range * prob) {
            Decode(0, prob);
            // Moves the probability about 1/128 of the way to its limit: 8192 becomes 8256 here
            // and 8128 on an escape. The rounding stops it at 16352 and at 95, so neither outcome
            // ever loses its whole range.
            prob = static_cast<uint16_t>(prob + (1 << kIntBits) - ((prob + (1 << (kPeriodBits - 2))) >> kPeriodBits));
            m_foundState = m_minContext->OneState();
            uint8_t symbol = m_foundState->symbol;
            UpdateBin();
            return symbol;
        }
        Decode(prob, (1 << 14) - prob);
        prob = static_cast<uint16_t>(prob - ((prob + (1 << (kPeriodBits - 2))) >> kPeriodBits));
        // The escape weight for this context if UpdateModel gives it a second state: 8128 >> 10 is
        // 7, which selects 4. prob stays below 16384, so the index is at most 15.
        m_initEsc = kExpEscape[prob >> 10];
        std::memset(charMask, 0xFF, sizeof charMask);
        charMask[m_minContext->OneState()->symbol] = 0;
        m_prevSuccess = 0;
    }
    return DecodeMasked(charMask);
}

int Model::DecodeMasked(uint8_t (&charMask)[256])
{
    for (;;) {
        // A suffix has at least the symbols of the longer context, so one with the same number of
        // states has nothing but masked symbols and is passed over.
        unsigned numMasked = m_minContext->numStats;
        do {
            ++m_orderFall;
            if (!m_minContext->suffix)
                return -1;
            m_minContext = Suffix(m_minContext);
        } while (m_minContext->numStats == numMasked);
        // The frequencies of the symbols not masked yet, summed over the whole list (a
        // loop of known length, with no test per state). charMask is 0xFF for a symbol
        // still possible.
        auto possible = [&charMask](const State* st) { return unsigned{charMask[st->symbol]}; };
        uint32_t hiCnt = 0;
        State* const first = Stats(m_minContext);
        State* const end = first + m_minContext->numStats + 1;
        State* s = first;
#pragma GCC unroll 4
        for (; s != end; ++s)
            hiCnt += s->freq & possible(s);

        uint32_t freqSum;
        See* see = MakeEscFreq(numMasked, freqSum);
        freqSum += hiCnt;
        uint32_t count = Threshold(freqSum);
        if (count < hiCnt) {
            // A masked symbol adds nothing, so the sum first passes count at a possible one.
            s = first;
            for (hiCnt = 0; (hiCnt += s->freq & possible(s)) <= count; ++s) {
            }
            Decode(hiCnt - s->freq, s->freq);
            see->Update();
            m_foundState = s;
            uint8_t symbol = s->symbol;
            Update2();
            return symbol;
        }
        if (count >= freqSum)
            return -2;
        Decode(hiCnt, freqSum - hiCnt);
        // freqSum is at least what MakeEscFreq took off, so the estimate does not fall after an
        // escape. The next round masks this list too.
        see->summ = static_cast<uint16_t>(see->summ + freqSum);
        for (s = first; s != end; ++s)
            charMask[s->symbol] = 0;
    }
}

// The symbols found in the context they are looked up in (nearly all of them in real text)
// are decoded here, with the range decoder, the current context and the run statistics in
// locals. An escape is decoded here too and goes on in DecodeMasked; a range that damaged
// data leaves empty goes through DecodeSymbol from the same state. The locals are written
// back around every call that reads them.
[[gnu::noinline]] size_t Model::DecodeBlock(uint8_t* out, size_t n, int& status)
{
    uint8_t* const base = m_base;
    uint32_t range = m_range, code = m_code, low = m_low;
    Context* mc = m_minContext;
    unsigned prevSuccess = m_prevSuccess;
    int32_t runLength = m_runLength;
    const uint8_t* unitsStart = m_unitsStart;
    // m_orderFall changes only inside the functions called here, and load reads it again after
    // them.
    bool deterministic = m_orderFall == 0;
    auto store = [&](State* s) {
        m_range = range;
        m_code = code;
        m_low = low;
        m_minContext = mc;
        m_foundState = s;
        m_prevSuccess = prevSuccess;
        m_runLength = runLength;
    };
    auto load = [&] {
        range = m_range;
        code = m_code;
        low = m_low;
        mc = m_minContext;
        prevSuccess = m_prevSuccess;
        runLength = m_runLength;
        unitsStart = m_unitsStart;
        deterministic = m_orderFall == 0;
    };
    uint8_t charMask[256];
    int symbol;
    uint8_t* o = out;
    uint8_t* const outEnd = out + n;
    for (; o != outEnd; ++o) {
        State* s;
        if (mc->numStats != 0) {
            s = reinterpret_cast<State*>(base + mc->stats);
            unsigned summ = mc->summFreq;
            uint32_t r = range / summ;
            if (r == 0) [[unlikely]]
                goto slow;
            unsigned hiCnt = s->freq;
            // The most probable symbol comes first. code < r * f stands for code / r < f
            // here and below, without the division.
            if (code < r * hiCnt) {
                range = r * hiCnt;
                Normalize(range, code, low, m_in);
                // Taken from the counts before the update, as in Update1_0.
                prevSuccess = 2 * hiCnt >= summ;
                runLength += static_cast<int32_t>(prevSuccess);
                mc->summFreq = static_cast<uint16_t>(summ + 4);
                s->freq = static_cast<uint8_t>(hiCnt + 4);
                *o = s->symbol;
                // The byte is written out before this, as Rescale moves states and may put s at
                // another address.
                if (s->freq > kMaxFreq) [[unlikely]] {
                    store(s);
                    Rescale();
                    s = m_foundState;
                    load();
                    if (m_broken)
                        break;
                }
            } else {
                // The symbol whose cumulative frequency first passes code / r, found by
                // comparing code with r times the sum (r * summ <= range: no overflow).
                uint32_t scaled = r * hiCnt;
                unsigned k = mc->numStats;
                do {
                    scaled += r * (++s)->freq;
                    if (code < scaled)
                        break;
                } while (--k);
                if (code >= scaled) [[unlikely]] {
                    // An escape: the rest of the range, summ less the symbols' total.
                    uint32_t whole = r * summ;
                    if (code >= whole) [[unlikely]]
                        goto slow;  // damaged: DecodeSymbol says so from the same state
                    low += scaled;
                    code -= scaled;
                    range = whole - scaled;
                    Normalize(range, code, low, m_in);
                    std::memset(charMask, 0xFF, sizeof charMask);
                    for (State* st = reinterpret_cast<State*>(base + mc->stats); st <= s; ++st)
                        charMask[st->symbol] = 0;
                    prevSuccess = 0;
                    goto masked;
                }
                unsigned freq = s->freq;
                uint32_t start = scaled - r * freq;
                low += start;
                code -= start;
                range = r * freq;
                Normalize(range, code, low, m_in);
                prevSuccess = 0;
                s->freq = static_cast<uint8_t>(freq + 4);
                mc->summFreq = static_cast<uint16_t>(summ + 4);
                *o = s->symbol;
                if (s[0].freq > s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                    if (s->freq > kMaxFreq) [[unlikely]] {
                        store(s);
                        Rescale();
                        s = m_foundState;
                        load();
                        if (m_broken)
                            break;
                    }
                }
            }
        } else {
            s = mc->OneState();
            const Context* suffix = reinterpret_cast<const Context*>(base + mc->suffix);
            uint16_t& prob = m_binSumm[kTables.ns2Indx[s->freq - 1u]]
                                      [kTables.ns2BsIndx[suffix->numStats] + prevSuccess + mc->flags +
                                       ((runLength >> 26) & 0x20)];
            unsigned p = prob;
            // The symbol gets p parts of 16384 and the escape the others; what the shift cuts off
            // range belongs to neither.
            uint32_t bound = (range >> 14) * p;
            if (code >= bound) [[unlikely]] {
                low += bound;
                code -= bound;
                range = (range >> 14) * ((1 << 14) - p);
                Normalize(range, code, low, m_in);
                prob = static_cast<uint16_t>(p - ((p + (1 << (kPeriodBits - 2))) >> kPeriodBits));
                m_initEsc = kExpEscape[prob >> 10];
                std::memset(charMask, 0xFF, sizeof charMask);
                charMask[s->symbol] = 0;
                prevSuccess = 0;
                goto masked;
            }
            range = bound;
            Normalize(range, code, low, m_in);
            prob = static_cast<uint16_t>(p + (1 << kIntBits) - ((p + (1 << (kPeriodBits - 2))) >> kPeriodBits));
            s->freq = static_cast<uint8_t>(s->freq + (s->freq < 196));
            prevSuccess = 1;
            ++runLength;
            *o = s->symbol;
        }
        {
            // The direct way of NextContext, without a call. Text positions and 0 lie below
            // unitsStart and go to UpdateModel, which reads the found state and the context from
            // the members, so store must come first.
            uint8_t* next = base + s->Successor();
            if (deterministic && next >= unitsStart) [[likely]] {
                mc = m_maxContext = reinterpret_cast<Context*>(next);
                // Contexts made one after another lie one below another: the next one is
                // often in the line below.
                __builtin_prefetch(next - 64);
            } else {
                store(s);
                UpdateModel();
                m_minContext = m_maxContext;
                load();
                if (m_broken) [[unlikely]]
                    break;
            }
        }
        continue;
    masked:
        // No state has been found yet, so the old m_foundState is put back; the function called
        // sets it before using it.
        store(m_foundState);
        symbol = DecodeMasked(charMask);
        goto decoded;
    slow:
        store(m_foundState);
        symbol = DecodeSymbol();
    decoded:
        if (symbol < 0) {
            status = symbol;
            return static_cast<size_t>(o - out);
        }
        *o = static_cast<uint8_t>(symbol);
        load();
        if (m_broken)
            break;
    }
    // The loop breaks off when Rescale, UpdateModel or DecodeSymbol found the model broken:
    // the symbol at o does not count.
    if (m_broken) {
        status = -2;
        return static_cast<size_t>(o - out);
    }
    // The next call, or DecodeSymbol when it looks for the end mark, continues from the members.
    store(m_foundState);
    return static_cast<size_t>(o - out);
}

}  // namespace

uint64_t PpmdMemory(uint64_t declaredSize)
{
    // Reserved before the header is read. The heap is mapped at the size the header asks
    // for, but only what the model grows into is touched: per decoded byte at most one new
    // context and one new state per order (16 of each, 288 bytes), with room for the
    // allocator's slack. Real streams touch far less (about 25 bytes a byte at order 16).
    constexpr uint64_t kLargestModel = 256ull << 20;
    constexpr uint64_t kPerByte = 64 * kUnitSize;
    constexpr uint64_t kFixed = 1ull << 20;
    // A size of 1000 needs 768,000 bytes plus the fixed 1 MiB. Comparing before multiplying also
    // keeps huge declared sizes from overflowing.
    if (declaredSize >= kLargestModel / kPerByte)
        return kLargestModel + kFixed;
    return declaredSize * kPerByte + kFixed;
}

DecodeResult DecodePpmd(RawInput& raw, uint64_t expectedSize, DecodeBuffers& buffers,
                        const OutputSink& sink, uint64_t memoryLimit)
{
    InputBuffer in(raw, buffers.in);
    uint8_t header[2] = {in.Byte(), in.Byte()};
    // Byte reports no failure itself, so a short header shows in the bytes taken exceeding those
    // really there.
    if (in.Broken() || in.Taken() > in.RealBytes())
        return InputProblem(in);
    // From the low end: 4 bits of order less one, 8 bits of MiB less one, 4 bits of method. 0x10F7
    // means order 8, 16 MiB and method 1.
    unsigned word = Get16(header);
    unsigned order = (word & 15) + 1;
    uint32_t memory = (((word >> 4) & 0xFF) + 1) << 20;
    unsigned restore = word >> 12;
    if (order < 2 || restore > 2)
        return Damaged("bad PPMd parameters (order " + std::to_string(order) + ", restoration method " +
                       std::to_string(restore) + ")");
    if (restore == 2)
        return {DecodeStatus::Unsupported,
                "it uses PPMd with the model-freezing restoration method, which this engine cannot unpack"};
    if (memory > memoryLimit)
        return Damaged(kTooMuchMemory);
    CappedOutput out(expectedSize, sink);
    if (expectedSize == 0)
        return {};
    auto model = std::make_unique<Model>(in);
    if (!model->Allocate(memory))
        return NoMemory();  // within the allowance: the system has none to give
    // Comes before Init, so a bad start is refused before the heap is written.
    if (!model->StartDecoder())
        return in.Taken() > in.RealBytes() ? InputProblem(in) : Damaged("bad PPMd data");
    model->Init(order, restore);

    // Decoded bytes go straight into the shared output buffer, which a sink may swap for
    // another one of the same size: its address is taken again after every hand-over.
    for (uint64_t left = expectedSize; left > 0;) {
        uint8_t* buffer = buffers.out.data();
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffers.out.size()));
        int status = 0;
        // Input that has run out can look like damage or an end mark to the model, so the input is
        // asked first.
        if (model->DecodeBlock(buffer, n, status) != n) {
            if (in.Broken() || in.Taken() > in.RealBytes())
                return InputProblem(in);
            return Damaged(status == -1 ? "the PPMd data ends before its declared size" : "bad PPMd data");
        }
        if (in.Broken())
            return InputProblem(in);
        if (!out.Put(buffer, n))
            return out.Stopped();
        left -= n;
    }
    // WinZip and 7-Zip end the stream with an end mark (an escape from the order -1
    // context). When bytes follow the declared size, they must be just that.
    if (in.MoreData() && model->DecodeSymbol() != -1)
        return Damaged("the data is longer than its header declares");
    // Symbols decoded from beyond the input can look valid and fill the declared size, so the
    // overrun is checked once more.
    if (in.Broken() || in.Taken() > in.RealBytes())
        return InputProblem(in);
    return {};
}

}  // namespace crvx::codecs
