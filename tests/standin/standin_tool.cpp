// Placeholder; the stand-in tool is written with the packaging stages.
int main()
{
    return 0;
}
