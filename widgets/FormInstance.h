// SPDX-License-Identifier: MIT

#pragma once

namespace korvane {

// The process-wide window pointers (frmMain, frmLog, ...), kept pointing at
// their windows while the windows live.

template <class Form>
class FormInstance
{
public:
    FormInstance(Form *&global, Form *form) : global(global), form(form) { global = form; }
    ~FormInstance()
    {
        if (global == form)
            global = nullptr;
    }
    FormInstance(const FormInstance &) = delete;
    FormInstance &operator=(const FormInstance &) = delete;

private:
    Form *&global;
    Form *form;
};

} // namespace korvane
