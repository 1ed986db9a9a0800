#include "archive/TextBuffer.h"
#include "zu/common/api/AbiVersion.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

void TextBuffer::Grow(std::size_t needed) {
    if (needed < m_size) throw std::bad_alloc();  // the size overflowed
    std::size_t capacity = m_capacity < 128 ? 256 : 2 * m_capacity;
    if (capacity < needed) capacity = needed;
    if (capacity < kLargeText) {
        char* grown = static_cast<char*>(::operator new(capacity));
        if (m_size != 0) std::memcpy(grown, m_data, m_size);
        ::operator delete(m_data);
        m_data = grown;
    } else if (m_large) {
        void* grown = std::realloc(m_data, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        m_data = static_cast<char*>(grown);
    } else {
        char* grown = static_cast<char*>(std::malloc(capacity));
        if (grown == nullptr) throw std::bad_alloc();
        if (m_size != 0) std::memcpy(grown, m_data, m_size);
        ::operator delete(m_data);
        m_data = grown;
        m_large = true;
    }
    m_capacity = capacity;
}

void TextBuffer::Release() noexcept {
    if (m_large)
        std::free(m_data);
    else
        ::operator delete(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_large = false;
}

void TextBuffer::swap(TextBuffer& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_large, other.m_large);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
