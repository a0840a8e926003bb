" Vim: :make checks the shader pair of the file being edited with tesmorel-render, and the quickfix
" list (:copen, :cnext) leads to each error and warning. Put these lines in
" ~/.vim/after/ftplugin/glsl.vim, or source them for the shader files from your vimrc.
" Vim's default 'errorformat' reads the diagnostics, which come on standard error; the build
" reports on standard output are left out, as the driver's own log lines would pass for places.
let &l:makeprg = '{ tesmorel-render --check % >/dev/null; }'
