// wincmd: stands in for the Windows command interpreter and its console commands.
int main()
{
    return 0;
}
