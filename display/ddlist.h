// CDDPtrList: the ordered list of plain pointers that the device holder keeps of its sprites
// and a sprite keeps of its tiles.
#pragma once

#include <windows.h>

#include <new>

// The list grows with new (std::nothrow) and never throws: when no memory can be had for a
// new entry, Append answers FALSE and the list stays exactly as it was, so a caller is never
// left with an entry that points at something it did not make. The list does not own what its
// entries point to.
template <class TYPE>
class CDDPtrList {
public:
    CDDPtrList() : m_ppItems(NULL), m_nCount(0), m_nAlloc(0) {}
    ~CDDPtrList() { FreeStorage(); }

    int GetCount() const { return m_nCount; }
    TYPE* GetAt(int nIndex) const { return m_ppItems[nIndex]; }

    BOOL Append(TYPE* pItem)
    {
        if (m_nCount == m_nAlloc) {
            if (m_nAlloc > 0x10000000)
                return FALSE;
            int nAlloc = m_nAlloc ? m_nAlloc * 2 : 8;
            TYPE** ppItems = new (std::nothrow) TYPE*[nAlloc];
            if (ppItems == NULL)
                return FALSE;
            for (int i = 0; i < m_nCount; ++i)
                ppItems[i] = m_ppItems[i];
            delete[] m_ppItems;
            m_ppItems = ppItems;
            m_nAlloc = nAlloc;
        }
        m_ppItems[m_nCount++] = pItem;
        return TRUE;
    }

    // The index of the first entry equal to pItem, or -1.
    int Find(const TYPE* pItem) const
    {
        for (int i = 0; i < m_nCount; ++i)
            if (m_ppItems[i] == pItem)
                return i;
        return -1;
    }

    // The entries after nIndex move up one place and keep their order.
    void RemoveAt(int nIndex)
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return;
        for (int i = nIndex + 1; i < m_nCount; ++i)
            m_ppItems[i - 1] = m_ppItems[i];
        --m_nCount;
    }

    // Empties the list but keeps its storage for the next fill.
    void RemoveAll() { m_nCount = 0; }

    void FreeStorage()
    {
        delete[] m_ppItems;
        m_ppItems = NULL;
        m_nCount = 0;
        m_nAlloc = 0;
    }

    CDDPtrList(const CDDPtrList&) = delete;
    CDDPtrList& operator=(const CDDPtrList&) = delete;

private:
    TYPE** m_ppItems;
    int m_nCount;
    int m_nAlloc;
};
