# cmake -DSHELL=shell.html -DOUT=index.html -P MakePage.cmake: the page that loads flarewisp.js.
file(READ "${SHELL}" page)
string(REPLACE "{{{ SCRIPT }}}" "<script async src=\"flarewisp.js\"></script>" page "${page}")
file(WRITE "${OUT}" "${page}")
